// A lock and a signal between the module's own threads. On Windows they are the system's slim locks and
// condition variables: the C runtime's mutexes and condition variables wait on semaphores, and under wine
// every such wait and every wake is a round trip to its server, where the slim ones wait in the process.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace platform {

// About a microsecond of waiting that keeps the processor, leaving it to its other hardware thread meanwhile.
void pause_processor();

class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void lock();
  void unlock();

 private:
  friend class Signal;
  struct System;
  std::unique_ptr<System> system_;
};

class Signal {
 public:
  Signal();
  ~Signal();
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  // Waits, the lock released meanwhile, until a notify; may also return without one.
  void wait(std::unique_lock<Lock>& hold);
  template <typename Ready>
  void wait(std::unique_lock<Lock>& hold, Ready ready) {
    while (!ready()) wait(hold);
  }
  // As wait, looking again for a moment first, the lock released meanwhile: for another thread's step of a
  // system call or two, which ends sooner than a sleeping thread is woken, and much sooner on a busy or
  // virtual machine, where a woken thread waits for a processor besides.
  template <typename Ready>
  void wait_short(std::unique_lock<Lock>& hold, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
    while (!ready() && std::chrono::steady_clock::now() < until) {
      hold.unlock();
      pause_processor();
      hold.lock();
    }
    wait(hold, ready);
  }
  // As wait, for at most `limit`; false once the limit has passed.
  bool wait_for(std::unique_lock<Lock>& hold, std::chrono::milliseconds limit);
  void notify_one();
  void notify_all();

 private:
  struct System;
  std::unique_ptr<System> system_;
};

}  // namespace platform
