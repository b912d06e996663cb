// The threads that run the Promise surface's jobs: a few, shared by every environment of the process, with a
// queue for the jobs that find none free. Kept between jobs, since starting and joining a thread for each cost
// about 1 ms under wine; a thread idle for a while ends, so that an application that is done with the module
// holds none.
//
// Thread contract: submit, withdraw and join_all may be called from any thread at once (the environments'
// threads); one lock guards the queue and the list of threads. run_queued runs on a job thread, outside it.
#pragma once

#include <chrono>
#include <deque>
#include <list>
#include <thread>

#include "platform/thread_sync.h"

namespace common {

class QueuedJob {
 public:
  // On one of the threads, once; whatever the job does, nothing leaves it.
  virtual void run_queued() noexcept = 0;

 protected:
  ~QueuedJob() = default;
};

class JobThreads {
 public:
  JobThreads(unsigned most_threads, std::chrono::milliseconds idle_limit);
  // Joins every thread, once the jobs in their hands have run; a queued job is not run.
  ~JobThreads();
  JobThreads(const JobThreads&) = delete;
  JobThreads& operator=(const JobThreads&) = delete;

  // Queues the job, starting a thread for it where none is free and fewer than the most run. False, and
  // nothing queued, when no thread runs and none can be started.
  bool submit(QueuedJob& job);
  // Takes the job out of the queue; false once a thread has taken it (or it was never queued).
  bool withdraw(QueuedJob& job);
  // Ends every thread once it has finished the job in its hands, and joins them. Jobs still queued, or queued
  // meanwhile, get threads of their own.
  void join_all();

 private:
  struct Worker {
    std::thread thread;
    bool waiting = false;  // for a job, counted in idle_
    bool leaving = false;  // asked to end, or idle too long: takes no more jobs
    bool ended = false;    // out of its loop: to be joined
  };

  void serve(Worker& self);
  // Under the lock. Throws std::system_error when the system has no thread to give.
  void start_worker();
  // Under the lock: starts threads for the queued jobs that no free thread will take. False when the queue
  // is not empty and no thread runs for it.
  bool staff_queue() noexcept;
  void take_ended(std::list<Worker>& into);

  const unsigned most_threads_;
  const std::chrono::milliseconds idle_limit_;
  platform::Lock lock_;
  platform::Signal job_queued_;
  std::deque<QueuedJob*> queue_;
  std::list<Worker> workers_;  // a list: each thread holds its own record
  unsigned staying_ = 0;       // workers not leaving
  unsigned idle_ = 0;          // staying workers waiting for a job
};

}  // namespace common
