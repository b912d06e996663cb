// Work that runs on a thread of the module's own while its environment's thread goes on, and settles a
// Promise there. The thread never waits on the environment's thread, and every job is asked to stop and
// joined before its environment ends (a worker's end, or the process's through stop_jobs), so no job runs
// on past the environment it reports to.
#pragma once

#include <napi.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>

namespace binding {

class BackgroundJob {
 public:
  virtual ~BackgroundJob();
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  struct Started {
    Napi::Value promise;
    Napi::Value stopper;  // a function that asks the job to stop; harmless once it has ended
  };
  // Starts the job's thread; the job then belongs to its environment until it has settled its Promise.
  static Started start(Napi::Env env, std::unique_ptr<BackgroundJob> job);

 protected:
  BackgroundJob() = default;

  // The environment the job reports to, once started.
  napi_env env() const { return env_; }

  // On the job's thread.
  bool stop_requested() const { return stop_requested_.load(std::memory_order_relaxed); }
  // Asks for report_progress on the environment's thread, at most about 20 times a second.
  void note_progress();

 private:
  // On the job's thread; what it throws is kept for raise().
  virtual void run() = 0;
  // On the environment's thread. report_progress may leave a script exception pending: the job then stops,
  // and its Promise rejects with that exception.
  virtual void report_progress(Napi::Env /*env*/) {}
  virtual Napi::Value result(Napi::Env env) = 0;                      // after run() returned
  virtual void raise(Napi::Env env, std::exception_ptr failure) = 0;  // makes the failure a pending exception

  friend class JobTable;
  static void deliver(napi_env env, napi_value, void* context, void* message);
  static void end_of_messages(napi_env env, void* job, void*);
  void run_on_thread();
  void take_progress(napi_env env);
  void settle(napi_env env);
  void request_stop() { stop_requested_.store(true, std::memory_order_relaxed); }
  void join();

  napi_env env_ = nullptr;
  std::uintptr_t id_ = 0;
  napi_deferred deferred_ = nullptr;
  napi_threadsafe_function messages_ = nullptr;
  napi_ref callback_failure_ = nullptr;  // what report_progress threw
  std::thread thread_;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> progress_pending_{false};
  std::chrono::steady_clock::time_point last_progress_;  // the job's thread's alone
  std::exception_ptr failure_;                          // written by the thread before its last message
};

// Asks every job of the environment to stop and waits until each has ended. For the process's end, which
// tears no environment down; their Promises are left unsettled.
void stop_jobs(napi_env env);

}  // namespace binding
