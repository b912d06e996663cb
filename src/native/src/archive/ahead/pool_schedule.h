// Which entry the pool's threads write next and when the turn may take one: the scheduling of the pool, apart
// from the writing. Used from every thread of the pool and from the turn at once; everything it keeps is
// guarded by its lock, except ended(), which is atomic.
//
// An entry's states, and who moves it on:
//   waiting     -> writing      a thread claims it (claim), the window having room
//   waiting     -> taken        its turn comes first (take gives not_written: the turn writes it)
//   writing     -> written      the thread wrote it, not placed (finish)
//   writing     -> placed       the thread wrote and placed it (finish)
//   writing     -> not_written  the thread left it to the turn (finish)
//   written, placed, not_written -> taken   at its turn (take gives that state)
// A turn that meets an entry being written waits until the entries in the threads' hands at once have ended.
// What a thread hands over with an entry is written before finish() and read after take(), so the lock orders
// the two.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/thread_sync.h"

namespace archive {

class PoolSchedule {
 public:
  enum class State { waiting, writing, written, placed, not_written, taken };

  // For entries of these sizes, the threads writing from `first` on; `window` entries at most ahead of the turn,
  // within `most_bytes` of data (an entry bigger than that alone is written only when nothing else is ahead).
  PoolSchedule(std::vector<std::uint64_t> sizes, std::size_t first, std::size_t window, std::uint64_t most_bytes,
               unsigned threads);
  PoolSchedule(const PoolSchedule&) = delete;
  PoolSchedule& operator=(const PoolSchedule&) = delete;

  // For a thread: the next entry to write, waiting for room in the window; none once stopped or at the end.
  std::optional<std::size_t> claim();
  // The same without waiting: no_room where claim() would wait.
  struct Claim {
    enum class Kind { entry, no_room, done } kind;
    std::size_t index = 0;
  };
  Claim try_claim();
  // For a thread: how the entry it claimed ended (written, placed or not_written).
  void finish(std::size_t index, State outcome);
  // For the turn, entries taken in order: how the entry ended, waiting while a thread writes it; not_written
  // when no thread reached it, which none will then.
  State take(std::size_t index);
  // Ends every claim and every wait for room.
  void stop();

  // The entries before this one have had their turns.
  std::size_t ended() const { return ended_.load(); }
  // Once no thread is left.
  State state(std::size_t index) const { return states_[index]; }
  std::size_t size() const { return states_.size(); }

 private:
  // Under the lock: whether a thread may claim the next entry with `slack` entries more free.
  bool has_room(std::size_t slack) const;
  void wake_threads();
  bool writing_between(std::size_t begin, std::size_t end) const;

  const std::vector<std::uint64_t> sizes_;
  const std::size_t window_;
  const std::uint64_t most_bytes_;
  const unsigned threads_;
  mutable platform::Lock lock_;
  platform::Signal window_moved_;  // for threads that are as far ahead as they may go
  platform::Signal entry_ended_;   // for the turn, waiting on the entries from awaited_ on
  std::size_t threads_waiting_ = 0;
  std::optional<std::size_t> awaited_;
  std::size_t awaited_end_ = 0;  // the turn waits until no entry from awaited_ to this one is being written
  std::vector<State> states_;
  std::size_t next_;  // the next entry a thread claims
  std::size_t turn_;  // the entry whose turn it is
  std::atomic<std::size_t> ended_;
  std::uint64_t bytes_ahead_ = 0;  // of the entries claimed and not taken yet
  bool stopped_ = false;
};

}  // namespace archive
