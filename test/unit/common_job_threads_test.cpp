#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/job_threads.h"

namespace {

using common::JobThreads;

// Jobs that wait at a gate until the test opens it, counting how many wait there at once.
class Gate {
 public:
  void pass() {
    std::unique_lock<std::mutex> hold(lock_);
    ++waiting_;
    most_waiting_ = std::max(most_waiting_, waiting_);
    changed_.notify_all();
    changed_.wait(hold, [this] { return open_; });
    --waiting_;
  }
  void open() {
    const std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    changed_.notify_all();
  }
  void wait_for_waiting(int count) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return waiting_ == count; });
  }
  int most_waiting() {
    const std::lock_guard<std::mutex> hold(lock_);
    return most_waiting_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
  int waiting_ = 0;
  int most_waiting_ = 0;
};

class GatedJob : public common::QueuedJob {
 public:
  GatedJob(Gate& gate, std::atomic<int>& runs) : gate_(gate), runs_(runs) {}
  void run_queued() noexcept override {
    gate_.pass();
    ran = true;
    ++runs_;
  }
  std::atomic<bool> ran{false};

 private:
  Gate& gate_;
  std::atomic<int>& runs_;
};

void wait_for_runs(const std::atomic<int>& runs, int count) {
  while (runs.load() < count) std::this_thread::yield();
}

TEST(JobThreads, RunsEveryJobOnAtMostItsThreadsAtOnce) {
  Gate gate;
  std::atomic<int> runs{0};
  std::vector<std::unique_ptr<GatedJob>> jobs;
  JobThreads threads(3, std::chrono::seconds(10));
  for (int n = 0; n < 40; ++n) {
    jobs.push_back(std::make_unique<GatedJob>(gate, runs));
    ASSERT_TRUE(threads.submit(*jobs.back()));
  }
  gate.wait_for_waiting(3);  // three at once, no fewer
  gate.open();
  wait_for_runs(runs, 40);
  EXPECT_EQ(gate.most_waiting(), 3);
}

TEST(JobThreads, AJobWithdrawnBeforeAThreadTookItNeverRuns) {
  Gate gate;
  std::atomic<int> runs{0};
  GatedJob first(gate, runs);
  GatedJob second(gate, runs);
  JobThreads threads(1, std::chrono::seconds(10));
  ASSERT_TRUE(threads.submit(first));
  gate.wait_for_waiting(1);
  ASSERT_TRUE(threads.submit(second));
  EXPECT_TRUE(threads.withdraw(second));
  EXPECT_FALSE(threads.withdraw(second));
  EXPECT_FALSE(threads.withdraw(first));  // in a thread's hands
  gate.open();
  wait_for_runs(runs, 1);
  threads.join_all();
  EXPECT_TRUE(first.ran);
  EXPECT_FALSE(second.ran);
}

// Threads that ended, idle too long or joined, are replaced by the next job.
TEST(JobThreads, JobsRunAfterTheThreadsEnded) {
  Gate gate;
  gate.open();
  std::atomic<int> runs{0};
  std::vector<std::unique_ptr<GatedJob>> jobs;
  JobThreads threads(2, std::chrono::milliseconds(1));
  for (int round = 0; round < 20; ++round) {
    jobs.push_back(std::make_unique<GatedJob>(gate, runs));
    ASSERT_TRUE(threads.submit(*jobs.back()));
    wait_for_runs(runs, round + 1);
    if (round % 2 == 0) {
      threads.join_all();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_EQ(runs.load(), 20);
}

}  // namespace
