// A lock and a signal between the module's own threads. On Windows they are the system's slim locks and
// condition variables: the C runtime's mutexes and condition variables wait on semaphores, and under wine
// every such wait and every wake is a round trip to its server, where the slim ones wait in the process.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace platform {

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
  // As wait, for at most `limit`; false once the limit has passed.
  bool wait_for(std::unique_lock<Lock>& hold, std::chrono::milliseconds limit);
  void notify_one();
  void notify_all();

 private:
  struct System;
  std::unique_ptr<System> system_;
};

}  // namespace platform
