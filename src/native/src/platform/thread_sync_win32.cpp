#include <windows.h>

#include "platform/thread_sync.h"

namespace platform {

struct Lock::System {
  SRWLOCK lock = SRWLOCK_INIT;
};

struct Signal::System {
  CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
};

void pause_processor() {
  for (int i = 0; i < 40; ++i) YieldProcessor();
}

Lock::Lock() : system_(std::make_unique<System>()) {}
Lock::~Lock() = default;
void Lock::lock() { AcquireSRWLockExclusive(&system_->lock); }
void Lock::unlock() { ReleaseSRWLockExclusive(&system_->lock); }

Signal::Signal() : system_(std::make_unique<System>()) {}
Signal::~Signal() = default;

// Without a time limit the wait only ends on a wake, or spuriously: the callers look again either way.
void Signal::wait(std::unique_lock<Lock>& hold) {
  SleepConditionVariableSRW(&system_->condition, &hold.mutex()->system_->lock, INFINITE, 0);
}

bool Signal::wait_for(std::unique_lock<Lock>& hold, std::chrono::milliseconds limit) {
  return SleepConditionVariableSRW(&system_->condition, &hold.mutex()->system_->lock,
                                   static_cast<DWORD>(limit.count()), 0) != 0 ||
         GetLastError() != ERROR_TIMEOUT;
}

void Signal::notify_one() { WakeConditionVariable(&system_->condition); }
void Signal::notify_all() { WakeAllConditionVariable(&system_->condition); }

}  // namespace platform
