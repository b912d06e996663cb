// Work that runs on one of the module's job threads while its environment's thread goes on, and settles
// through a script function there. The job threads are the module's own, not libuv's pool: Node.js waits for
// the pool's work before a worker's clean-up hooks run, and a long extraction would hold one of its four
// shared threads. A job never waits on its environment's thread, and every job of an environment is taken out
// of the queue or asked to stop and waited for before that environment ends (a worker's end, or the
// process's through stop_jobs), so no job runs on past the environment it reports to.
//
// Thread contract: start, the stopper, the messages and the ending run on the job's environment's thread;
// run() runs on a job thread, and note_progress and stop_requested are called from it.
#pragma once

#include <napi.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>

#include "common/job_threads.h"

namespace binding {

class BackgroundJob : private common::QueuedJob {
 public:
  virtual ~BackgroundJob();
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // How a job ended, as its settle function hears it: settle(outcome, value).
  enum class Outcome { resolved = 0, rejected = 1, aborted = 2 };

  // Queues the job, which then belongs to its environment until it has settled. `settle` is a script function,
  // called once on this thread unless the environment ends first. Returns a function that asks the job to stop,
  // harmless once it has ended: the job then settles as aborted, unless it failed or ended first.
  static Napi::Value start(Napi::Env env, std::unique_ptr<BackgroundJob> job, Napi::Value settle);

 protected:
  BackgroundJob() = default;

  // The environment the job reports to, once started.
  napi_env env() const { return env_; }

  // On the job's thread.
  bool stop_requested() const { return stop_requested_.load(std::memory_order_relaxed); }
  // Asks for report_progress on the environment's thread, at most about 20 times a second.
  void note_progress();
  // The work saw stop_requested() and gave up: the job settles as aborted.
  void note_stopped() { stopped_ = true; }

 private:
  // On the job's thread; what it throws is kept for raise().
  virtual void run() = 0;
  // On the environment's thread, inside the module's guard. report_progress may leave a script exception
  // pending: the job then stops, and settles as rejected with that exception.
  virtual void report_progress(Napi::Env /*env*/) {}
  virtual Napi::Value result(Napi::Env env) = 0;                      // after run() returned
  virtual void raise(Napi::Env env, std::exception_ptr failure) = 0;  // makes the failure a pending exception

  friend class JobTable;
  void run_queued() noexcept override;
  static void deliver(napi_env env, napi_value, void* context, void* message) noexcept;
  static void end_of_messages(napi_env env, void* job, void*) noexcept;
  void take_progress(napi_env env);
  void settle(napi_env env);
  void request_stop() { stop_requested_.store(true, std::memory_order_relaxed); }

  napi_env env_ = nullptr;
  std::uintptr_t id_ = 0;
  napi_ref settle_ = nullptr;
  napi_threadsafe_function messages_ = nullptr;
  napi_ref callback_failure_ = nullptr;  // what report_progress threw
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> progress_pending_{false};
  std::chrono::steady_clock::time_point last_progress_;  // the job's thread's alone
  // Written on the job's thread before it is marked over (under the table's lock), read after.
  std::exception_ptr failure_;
  bool stopped_ = false;
  bool over_ = false;  // under the table's lock: the job has run, or will never run
};

// Takes every queued job of the environment out of the queue, asks the running ones to stop, and waits until
// each has ended. For the process's end, which tears no environment down; their Promises are left unsettled.
void stop_jobs(napi_env env);

}  // namespace binding
