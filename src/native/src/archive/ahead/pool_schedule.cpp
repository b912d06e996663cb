#include "archive/ahead/pool_schedule.h"

#include <algorithm>
#include <utility>

namespace archive {

PoolSchedule::PoolSchedule(std::vector<std::uint64_t> sizes, std::size_t first, std::size_t window,
                           std::uint64_t most_bytes, unsigned threads)
    : sizes_(std::move(sizes)),
      window_(window),
      most_bytes_(most_bytes),
      threads_(threads),
      states_(sizes_.size(), State::waiting),
      next_(first),
      turn_(first),
      ended_(first) {}

bool PoolSchedule::has_room(std::size_t slack) const {
  if (next_ >= states_.size()) return true;  // to end
  if (next_ + slack >= turn_ + window_) return false;
  return bytes_ahead_ == 0 || bytes_ahead_ + sizes_[next_] <= most_bytes_;
}

// A thread that waits for room is woken once half the window is free, to write several entries in a row:
// waking it at each turn would cost more than the entry.
void PoolSchedule::wake_threads() {
  if (threads_waiting_ > 0 && has_room(window_ / 2)) window_moved_.notify_all();
}

bool PoolSchedule::writing_between(std::size_t begin, std::size_t end) const {
  for (std::size_t index = begin; index < end; ++index) {
    if (states_[index] == State::writing) return true;
  }
  return false;
}

PoolSchedule::Claim PoolSchedule::try_claim() {
  const std::lock_guard<platform::Lock> hold(lock_);
  while (true) {
    if (stopped_ || next_ >= states_.size()) return {Claim::Kind::done};
    if (!has_room(0)) return {Claim::Kind::no_room};
    const std::size_t index = next_++;
    if (states_[index] != State::waiting) continue;  // its turn came first
    states_[index] = State::writing;
    bytes_ahead_ += sizes_[index];
    return {Claim::Kind::entry, index};
  }
}

std::optional<std::size_t> PoolSchedule::claim() {
  while (true) {
    const Claim claimed = try_claim();
    if (claimed.kind == Claim::Kind::entry) return claimed.index;
    if (claimed.kind == Claim::Kind::done) return std::nullopt;
    std::unique_lock<platform::Lock> hold(lock_);
    ++threads_waiting_;
    window_moved_.wait(hold, [&] { return stopped_ || has_room(window_ / 2); });
    --threads_waiting_;
  }
}

void PoolSchedule::finish(std::size_t index, State outcome) {
  bool awaited = false;
  {
    const std::lock_guard<platform::Lock> hold(lock_);
    states_[index] = outcome;
    awaited = awaited_ && index >= *awaited_ && index < awaited_end_ && !writing_between(*awaited_, awaited_end_);
  }
  if (awaited) entry_ended_.notify_one();
}

PoolSchedule::State PoolSchedule::take(std::size_t index) {
  std::unique_lock<platform::Lock> hold(lock_);
  ended_ = index;
  turn_ = index + 1;
  next_ = std::max(next_, turn_);  // entries before the turn are taken
  if (states_[index] == State::waiting) {
    states_[index] = State::taken;
    wake_threads();
    return State::not_written;
  }
  if (states_[index] == State::writing) {
    // The threads place most entries themselves, so the turn catches up with them and would wait at nearly
    // every entry: it waits for the entries in their hands at once, as under wine each wait and each wake is a
    // round trip to the server.
    awaited_ = index;
    awaited_end_ = std::min(next_, index + threads_);
    entry_ended_.wait(hold, [&] { return !writing_between(index, awaited_end_); });
    awaited_.reset();
  }
  const State state = states_[index];
  states_[index] = State::taken;
  bytes_ahead_ -= sizes_[index];
  wake_threads();
  return state;
}

void PoolSchedule::stop() {
  {
    const std::lock_guard<platform::Lock> hold(lock_);
    stopped_ = true;
  }
  window_moved_.notify_all();
}

}  // namespace archive
