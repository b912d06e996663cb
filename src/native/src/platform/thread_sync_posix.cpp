#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/thread_sync.h"

namespace platform {

struct Lock::System {
  std::mutex mutex;
};

struct Signal::System {
  std::condition_variable condition;
};

void pause_processor() {
#if defined(__x86_64__) || defined(__i386__)
  for (int i = 0; i < 40; ++i) __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

Lock::Lock() : system_(std::make_unique<System>()) {}
Lock::~Lock() = default;
void Lock::lock() { system_->mutex.lock(); }
void Lock::unlock() { system_->mutex.unlock(); }

Signal::Signal() : system_(std::make_unique<System>()) {}
Signal::~Signal() = default;

void Signal::wait(std::unique_lock<Lock>& hold) {
  // The caller already holds this mutex; adopt_lock takes it over as locked, since locking it
  // twice in one thread is undefined.
  std::unique_lock<std::mutex> held(hold.mutex()->system_->mutex, std::adopt_lock);
  system_->condition.wait(held);
  held.release();  // still locked: `hold` owns it again
}

bool Signal::wait_for(std::unique_lock<Lock>& hold, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> held(hold.mutex()->system_->mutex, std::adopt_lock);
  const bool woken = system_->condition.wait_for(held, limit) == std::cv_status::no_timeout;
  held.release();
  return woken;
}

void Signal::notify_one() { system_->condition.notify_one(); }
void Signal::notify_all() { system_->condition.notify_all(); }

}  // namespace platform
