#include "common/job_threads.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <new>
#include <system_error>

namespace common {

JobThreads::JobThreads(unsigned most_threads, std::chrono::milliseconds idle_limit)
    : most_threads_(std::max(1u, most_threads)), idle_limit_(idle_limit) {}

JobThreads::~JobThreads() {
  {
    const std::lock_guard<platform::Lock> hold(lock_);
    queue_.clear();
  }
  join_all();
}

bool JobThreads::submit(QueuedJob& job) {
  std::list<Worker> ended;
  bool queued = false;
  {
    std::unique_lock<platform::Lock> hold(lock_);
    take_ended(ended);
    queue_.push_back(&job);
    queued = staff_queue();
    if (!queued) queue_.pop_back();
  }
  for (Worker& worker : ended) worker.thread.join();
  return queued;
}

bool JobThreads::withdraw(QueuedJob& job) {
  const std::lock_guard<platform::Lock> hold(lock_);
  const auto found = std::find(queue_.begin(), queue_.end(), &job);
  if (found == queue_.end()) return false;
  queue_.erase(found);
  return true;
}

void JobThreads::join_all() {
  std::list<Worker> all;
  {
    const std::lock_guard<platform::Lock> hold(lock_);
    for (Worker& worker : workers_) {
      if (worker.leaving) continue;
      worker.leaving = true;
      --staying_;
      if (worker.waiting) --idle_;
    }
    all.splice(all.end(), workers_);
    job_queued_.notify_all();
  }
  for (Worker& worker : all) worker.thread.join();
  // An environment may have queued a job while the last one ended.
  const std::lock_guard<platform::Lock> hold(lock_);
  staff_queue();
}

void JobThreads::serve(Worker& self) {
  std::unique_lock<platform::Lock> hold(lock_);
  while (!self.leaving) {
    if (!queue_.empty()) {
      QueuedJob* const job = queue_.front();
      queue_.pop_front();
      hold.unlock();
      job->run_queued();
      hold.lock();
      continue;
    }
    ++idle_;
    self.waiting = true;
    const bool woken = job_queued_.wait_for(hold, idle_limit_);
    self.waiting = false;
    if (self.leaving) break;  // join_all has taken it out of the counts
    --idle_;
    if (!woken && queue_.empty()) {
      self.leaving = true;
      --staying_;
    }
  }
  self.ended = true;
}

void JobThreads::start_worker() {
  workers_.emplace_back();
  Worker& worker = workers_.back();
  try {
    worker.thread = std::thread([this, &worker] { serve(worker); });
  } catch (...) {
    workers_.pop_back();
    throw;
  }
  ++staying_;
}

bool JobThreads::staff_queue() noexcept {
  // A thread that is waiting takes one job; the rest need threads of their own.
  const std::size_t waiting = std::min<std::size_t>(idle_, queue_.size());
  for (std::size_t woken = 0; woken < waiting; ++woken) job_queued_.notify_one();
  std::size_t unstaffed = queue_.size() - waiting;
  while (unstaffed > 0 && staying_ < most_threads_) {
    try {
      start_worker();
    } catch (const std::system_error&) {
      break;  // the threads there are take the queue in turn
    } catch (const std::bad_alloc&) {
      break;
    }
    --unstaffed;
  }
  return staying_ > 0 || queue_.empty();
}

void JobThreads::take_ended(std::list<Worker>& into) {
  for (auto worker = workers_.begin(); worker != workers_.end();) {
    const auto next = std::next(worker);
    if (worker->ended) into.splice(into.end(), workers_, worker);
    worker = next;
  }
}

}  // namespace common
