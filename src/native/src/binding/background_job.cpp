#include "binding/background_job.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "binding/failures.h"

namespace binding {
namespace {

constexpr auto progress_interval = std::chrono::milliseconds(50);

// The two messages a job's thread sends to its environment's thread.
constexpr char progress_message = 'p';
constexpr char finished_message = 'f';

void* message_data(const char& message) { return const_cast<char*>(&message); }

}  // namespace

// The running jobs of every environment. Jobs are added, stopped, joined and removed only on their own
// environment's thread, so a job found under the lock stays valid for that thread.
class JobTable {
 public:
  std::uintptr_t add(napi_env env, BackgroundJob* job) {
    const std::lock_guard<std::mutex> hold(lock_);
    auto found = jobs_.find(env);
    if (found == jobs_.end()) {
      // The hook comes first, so that a failure leaves nothing to undo.
      if (napi_add_env_cleanup_hook(env, &JobTable::stop_at_teardown, env) != napi_ok) throw_host_failure(env);
      found = jobs_.emplace(env, std::map<std::uintptr_t, BackgroundJob*>()).first;
    }
    const std::uintptr_t id = ++last_id_;
    found->second.emplace(id, job);
    return id;
  }

  void remove(napi_env env, std::uintptr_t id) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto found = jobs_.find(env);
    if (found != jobs_.end()) found->second.erase(id);
  }

  void request_stop(napi_env env, std::uintptr_t id) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto found = jobs_.find(env);
    if (found == jobs_.end()) return;
    const auto job = found->second.find(id);
    if (job != found->second.end()) job->second->request_stop();
  }

  // Stops and joins outside the lock: a job's thread never takes it, but other environments do.
  void stop_all(napi_env env) {
    std::vector<BackgroundJob*> running;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      const auto found = jobs_.find(env);
      if (found == jobs_.end()) return;
      for (const auto& entry : found->second) running.push_back(entry.second);
    }
    for (BackgroundJob* job : running) job->request_stop();
    for (BackgroundJob* job : running) job->join();
  }

  static void stop_at_teardown(void* data);

 private:
  std::mutex lock_;
  std::uintptr_t last_id_ = 0;
  std::map<napi_env, std::map<std::uintptr_t, BackgroundJob*>> jobs_;
};

namespace {

// Never destroyed: static destruction runs in exit(), where no environment may be touched.
JobTable& job_table() {
  static JobTable* const table = new JobTable();
  return *table;
}

napi_value stop_job(napi_env env, napi_callback_info info) {
  void* data = nullptr;
  if (napi_get_cb_info(env, info, nullptr, nullptr, nullptr, &data) == napi_ok) {
    job_table().request_stop(env, reinterpret_cast<std::uintptr_t>(data));
  }
  return nullptr;
}

}  // namespace

void JobTable::stop_at_teardown(void* data) {
  const auto env = static_cast<napi_env>(data);
  JobTable& table = job_table();
  table.stop_all(env);
  const std::lock_guard<std::mutex> hold(table.lock_);
  table.jobs_.erase(env);
}

BackgroundJob::~BackgroundJob() = default;

BackgroundJob::Started BackgroundJob::start(Napi::Env env, std::unique_ptr<BackgroundJob> job) {
  job->env_ = env;
  napi_value promise = nullptr;
  napi_value name = nullptr;
  if (napi_create_promise(env, &job->deferred_, &promise) != napi_ok ||
      napi_create_string_utf8(env, "addon", NAPI_AUTO_LENGTH, &name) != napi_ok ||
      napi_create_threadsafe_function(env, nullptr, nullptr, name, 0, 1, job.get(), &BackgroundJob::end_of_messages,
                                      job.get(), &BackgroundJob::deliver, &job->messages_) != napi_ok) {
    // A Promise left unsettled here is simply collected.
    throw_host_failure(env);
  }
  // From here on the end of the messages deletes the job.
  BackgroundJob* const running = job.release();
  try {
    running->id_ = job_table().add(env, running);
    running->last_progress_ = std::chrono::steady_clock::now();
    running->thread_ = std::thread([running] { running->run_on_thread(); });
  } catch (...) {
    napi_release_threadsafe_function(running->messages_, napi_tsfn_abort);
    throw;
  }
  napi_value stopper = nullptr;
  if (napi_create_function(env, nullptr, 0, stop_job, reinterpret_cast<void*>(running->id_), &stopper) != napi_ok) {
    throw_host_failure(env);
  }
  return {Napi::Value(env, promise), Napi::Value(env, stopper)};
}

void BackgroundJob::run_on_thread() {
  try {
    run();
  } catch (...) {
    failure_ = std::current_exception();
  }
  // Fails only while the environment is torn down, which joins this thread and needs no message.
  napi_call_threadsafe_function(messages_, message_data(finished_message), napi_tsfn_nonblocking);
}

void BackgroundJob::note_progress() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_progress_ < progress_interval) return;
  last_progress_ = now;
  if (progress_pending_.exchange(true)) return;  // the last one is still on its way
  if (napi_call_threadsafe_function(messages_, message_data(progress_message), napi_tsfn_nonblocking) != napi_ok) {
    progress_pending_.store(false);
  }
}

void BackgroundJob::deliver(napi_env env, napi_value, void* context, void* message) {
  if (env == nullptr) return;  // the environment is going: the job is joined and deleted by its end
  auto* const job = static_cast<BackgroundJob*>(context);
  if (static_cast<const char*>(message) == &progress_message) {
    job->take_progress(env);
  } else {
    job->settle(env);
  }
}

void BackgroundJob::take_progress(napi_env env) {
  progress_pending_.store(false);
  if (callback_failure_ != nullptr) return;
  const Napi::HandleScope scope(env);
  report_progress(Napi::Env(env));
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || !pending) return;
  napi_value thrown = nullptr;
  if (napi_get_and_clear_last_exception(env, &thrown) == napi_ok &&
      napi_create_reference(env, thrown, 1, &callback_failure_) == napi_ok) {
    request_stop();
  }
}

void BackgroundJob::settle(napi_env env) {
  join();
  const Napi::HandleScope scope(env);
  napi_value outcome = nullptr;
  bool resolved = false;
  if (callback_failure_ == nullptr) {
    const Napi::Env wrapped(env);
    if (failure_) {
      raise(wrapped, failure_);
    } else {
      // The result itself may fail, a string too long for the host.
      const Napi::Value value = run_guarded(wrapped, [&] { return result(wrapped); });
      resolved = !value.IsEmpty();
      outcome = value;
    }
    if (!resolved && napi_get_and_clear_last_exception(env, &outcome) != napi_ok) outcome = nullptr;
  } else if (napi_get_reference_value(env, callback_failure_, &outcome) != napi_ok) {
    outcome = nullptr;
  }
  if (outcome != nullptr) {
    if (resolved) {
      napi_resolve_deferred(env, deferred_, outcome);
    } else {
      napi_reject_deferred(env, deferred_, outcome);
    }
  }
  napi_release_threadsafe_function(messages_, napi_tsfn_release);
}

void BackgroundJob::join() {
  if (thread_.joinable()) thread_.join();
}

void BackgroundJob::end_of_messages(napi_env env, void* data, void*) {
  std::unique_ptr<BackgroundJob> job(static_cast<BackgroundJob*>(data));
  job->request_stop();
  job->join();
  job_table().remove(job->env_, job->id_);
  if (job->callback_failure_ != nullptr) napi_delete_reference(env, job->callback_failure_);
}

void stop_jobs(napi_env env) { job_table().stop_all(env); }

}  // namespace binding
