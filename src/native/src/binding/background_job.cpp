#include "binding/background_job.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "binding/failures.h"
#include "platform/system_resources.h"
#include "platform/thread_sync.h"

namespace binding {
namespace {

constexpr auto progress_interval = std::chrono::milliseconds(50);
// Enough for a few extractions and decodes side by side; every extraction has its own threads for the entries.
constexpr unsigned most_job_threads = 4;
constexpr auto idle_thread_limit = std::chrono::seconds(10);

// The two messages a job sends to its environment's thread.
constexpr char progress_message = 'p';
constexpr char finished_message = 'f';

void* message_data(const char& message) { return const_cast<char*>(&message); }

// Never destroyed: static destruction runs in exit(), while idle threads may still wait in it.
common::JobThreads& job_threads() {
  static common::JobThreads* const threads = new common::JobThreads(
      std::min(most_job_threads, platform::usable_processors()), idle_thread_limit);
  return *threads;
}

}  // namespace

// The jobs of every environment. Jobs are added, stopped and removed only on their own environment's thread,
// so a job found under the lock stays valid for that thread; a job thread only marks its job over.
class JobTable {
 public:
  std::uintptr_t add(napi_env env, BackgroundJob* job) {
    const std::lock_guard<platform::Lock> hold(lock_);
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

  // The stopper's: a job still queued never runs, and settles at once.
  void stop(napi_env env, std::uintptr_t id) {
    BackgroundJob* withdrawn = nullptr;
    {
      const std::lock_guard<platform::Lock> hold(lock_);
      BackgroundJob* const job = find(env, id);
      if (job == nullptr || !withdraw(*job)) return;
      job->stopped_ = true;
      withdrawn = job;
    }
    // Only this thread deletes the job.
    napi_call_threadsafe_function(withdrawn->messages_, message_data(finished_message), napi_tsfn_nonblocking);
  }

  void stop_all(napi_env env) {
    std::unique_lock<platform::Lock> hold(lock_);
    const auto found = jobs_.find(env);
    if (found == jobs_.end()) return;
    std::vector<BackgroundJob*> running;
    for (const auto& entry : found->second) {
      BackgroundJob* const job = entry.second;
      if (withdraw(*job)) continue;
      if (!job->over_) running.push_back(job);
    }
    for (BackgroundJob* job : running) job_over_.wait(hold, [job] { return job->over_; });
  }

  // The job's thread's last touch of the job.
  void mark_over(BackgroundJob& job) {
    const std::lock_guard<platform::Lock> hold(lock_);
    job.over_ = true;
    job_over_.notify_all();
  }

  void wait_over(BackgroundJob& job) {
    std::unique_lock<platform::Lock> hold(lock_);
    job_over_.wait(hold, [&job] { return job.over_; });
  }

  // At the end of the job's messages: once it can no longer run, it leaves the table.
  void end(BackgroundJob& job) {
    std::unique_lock<platform::Lock> hold(lock_);
    withdraw(job);
    job_over_.wait(hold, [&job] { return job.over_; });
    const auto found = jobs_.find(job.env_);
    if (found != jobs_.end()) found->second.erase(job.id_);
  }

  static void stop_at_teardown(void* data) noexcept;

 private:
  BackgroundJob* find(napi_env env, std::uintptr_t id) {
    const auto found = jobs_.find(env);
    if (found == jobs_.end()) return nullptr;
    const auto job = found->second.find(id);
    return job != found->second.end() ? job->second : nullptr;
  }

  // Under the lock: asks the job to stop and takes it out of the queue if no thread has taken it.
  static bool withdraw(BackgroundJob& job) {
    job.request_stop();
    if (job.over_ || !job_threads().withdraw(job)) return false;
    job.over_ = true;
    return true;
  }

  platform::Lock lock_;
  platform::Signal job_over_;
  std::uintptr_t last_id_ = 0;
  std::map<napi_env, std::map<std::uintptr_t, BackgroundJob*>> jobs_;
};

namespace {

// Never destroyed, as the threads.
JobTable& job_table() {
  static JobTable* const table = new JobTable();
  return *table;
}

// The host calls these three itself: nothing may leave them.
napi_value stop_job(napi_env env, napi_callback_info info) noexcept {
  try {
    void* data = nullptr;
    if (napi_get_cb_info(env, info, nullptr, nullptr, nullptr, &data) == napi_ok) {
      job_table().stop(env, reinterpret_cast<std::uintptr_t>(data));
    }
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

// Once the environment's last job has gone, its threads go too: once no environment has one, no thread of the
// module runs, and a worker's end may unload the module.
void JobTable::stop_at_teardown(void* data) noexcept {
  try {
    const auto env = static_cast<napi_env>(data);
    JobTable& table = job_table();
    table.stop_all(env);
    bool last = false;
    {
      const std::lock_guard<platform::Lock> hold(table.lock_);
      table.jobs_.erase(env);
      last = table.jobs_.empty();
    }
    if (last) job_threads().join_all();
  } catch (...) {
  }
}

BackgroundJob::~BackgroundJob() {
  if (settle_ != nullptr) napi_delete_reference(env_, settle_);
  if (callback_failure_ != nullptr) napi_delete_reference(env_, callback_failure_);
}

Napi::Value BackgroundJob::start(Napi::Env env, std::unique_ptr<BackgroundJob> job, Napi::Value settle) {
  job->env_ = env;
  napi_value name = nullptr;
  if (napi_create_reference(env, settle, 1, &job->settle_) != napi_ok ||
      napi_create_string_utf8(env, "addon", NAPI_AUTO_LENGTH, &name) != napi_ok ||
      napi_create_threadsafe_function(env, nullptr, nullptr, name, 0, 1, job.get(), &BackgroundJob::end_of_messages,
                                      job.get(), &BackgroundJob::deliver, &job->messages_) != napi_ok) {
    throw_host_failure(env);
  }
  // From here on the end of the messages deletes the job.
  BackgroundJob* const queued = job.release();
  napi_value stopper = nullptr;
  try {
    queued->id_ = job_table().add(env, queued);
    if (napi_create_function(env, nullptr, 0, stop_job, reinterpret_cast<void*>(queued->id_), &stopper) !=
        napi_ok) {
      throw_host_failure(env);
    }
    queued->last_progress_ = std::chrono::steady_clock::now();
    if (!job_threads().submit(*queued)) {
      throw common::CodedFailure(common::failure_code::no_thread, "No thread could be started for the work");
    }
  } catch (...) {
    job_table().mark_over(*queued);
    napi_release_threadsafe_function(queued->messages_, napi_tsfn_abort);
    throw;
  }
  return Napi::Value(env, stopper);
}

void BackgroundJob::run_queued() noexcept {
  if (stop_requested()) {
    stopped_ = true;
  } else {
    try {
      run();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }
  // Fails only while the environment is torn down, which waits for this job and needs no message.
  napi_call_threadsafe_function(messages_, message_data(finished_message), napi_tsfn_nonblocking);
  job_table().mark_over(*this);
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

// The host calls it: nothing may leave it.
void BackgroundJob::deliver(napi_env env, napi_value, void* context, void* message) noexcept {
  if (env == nullptr) return;  // the environment is going: the job is waited for and deleted by its end
  auto* const job = static_cast<BackgroundJob*>(context);
  const bool finished = static_cast<const char*>(message) == &finished_message;
  try {
    if (finished) {
      job->settle(env);
    } else {
      job->take_progress(env);
    }
  } catch (...) {
  }
  if (finished) napi_release_threadsafe_function(job->messages_, napi_tsfn_release);
}

// A report that meets a failing host (an environment on its way out) is dropped.
void BackgroundJob::take_progress(napi_env env) {
  progress_pending_.store(false);
  if (callback_failure_ != nullptr) return;
  const Napi::Env wrapped(env);
  run_guarded(wrapped, [&] {
    report_progress(wrapped);
    return Napi::Value();
  });
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || !pending) return;
  napi_value thrown = nullptr;
  if (napi_get_and_clear_last_exception(env, &thrown) == napi_ok &&
      napi_create_reference(env, thrown, 1, &callback_failure_) == napi_ok) {
    request_stop();
  }
}

void BackgroundJob::settle(napi_env env) {
  job_table().wait_over(*this);
  Outcome outcome = Outcome::rejected;
  napi_value value = nullptr;
  if (callback_failure_ != nullptr) {
    if (napi_get_reference_value(env, callback_failure_, &value) != napi_ok) value = nullptr;
  } else if (stopped_) {
    outcome = Outcome::aborted;
    if (napi_get_undefined(env, &value) != napi_ok) value = nullptr;
  } else {
    const Napi::Env wrapped(env);
    if (failure_) {
      run_guarded(wrapped, [&] {
        raise(wrapped, failure_);
        return Napi::Value();
      });
    } else {
      // The result itself may fail, a string too long for the host.
      value = run_guarded(wrapped, [&] { return result(wrapped); });
      if (value != nullptr) outcome = Outcome::resolved;
    }
    if (value == nullptr && napi_get_and_clear_last_exception(env, &value) != napi_ok) value = nullptr;
  }
  napi_value arguments[2] = {nullptr, value};
  napi_value function = nullptr;
  napi_value receiver = nullptr;
  if (value != nullptr && napi_create_int32(env, static_cast<int32_t>(outcome), &arguments[0]) == napi_ok &&
      napi_get_reference_value(env, settle_, &function) == napi_ok && function != nullptr &&
      napi_get_undefined(env, &receiver) == napi_ok &&
      napi_call_function(env, receiver, function, 2, arguments, nullptr) != napi_ok) {
    // Nothing may be left pending for the host to take for an uncaught exception of the module's.
    napi_value ignored = nullptr;
    napi_get_and_clear_last_exception(env, &ignored);
  }
}

void BackgroundJob::end_of_messages(napi_env, void* data, void*) noexcept {
  std::unique_ptr<BackgroundJob> job(static_cast<BackgroundJob*>(data));
  try {
    job_table().end(*job);
  } catch (...) {
  }
}

void stop_jobs(napi_env env) { job_table().stop_all(env); }

}  // namespace binding
