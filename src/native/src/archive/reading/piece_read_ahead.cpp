#include "archive/reading/piece_read_ahead.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <system_error>

#include "common/assertions.h"
#include "common/secure_wipe.h"

namespace archive {

PieceReadAhead::PieceReadAhead(unzFile handle) : handle_(handle) {
  if (unzGetCurrentFilePieceReader(handle, &reader_) != UNZ_OK) return;
  std::copy(std::begin(reader_.keys), std::end(reader_.keys), given_keys_.begin());
  largest_piece_ = unzLargestPiece();
  try {
    slots_.resize(slot_count * largest_piece_);
    thread_ = std::thread(&PieceReadAhead::read_pieces, this);
  } catch (const std::bad_alloc&) {
    return;
  } catch (const std::system_error&) {
    return;
  }
  // Cannot fail: the reader above was had from the same open entry.
  const int set = unzSetCurrentFilePieceSource(handle, &PieceReadAhead::give_piece, this);
  ADDON_ASSERT(set == UNZ_OK);
}

PieceReadAhead::~PieceReadAhead() {
  if (thread_.joinable()) {
    {
      const std::lock_guard<platform::Lock> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    // Cannot fail: the entry stays open while the read-ahead lives.
    const int ended = unzEndCurrentFilePieceSource(handle_, given_keys_.data());
    ADDON_ASSERT(ended == UNZ_OK);
  }
  // The keys come from the password: each copy goes with the read-ahead.
  common::secure_wipe(keys_after_.data(), sizeof keys_after_);
  common::secure_wipe(given_keys_.data(), sizeof given_keys_);
  common::secure_wipe(reader_.keys, sizeof reader_.keys);
}

int PieceReadAhead::give_piece(voidpf opaque, char* buffer, uInt size) {
  return static_cast<PieceReadAhead*>(opaque)->take_piece(buffer, size);
}

// minizip asks for the pieces in their order and with their sizes, so the next slot holds the piece it wants.
int PieceReadAhead::take_piece(char* buffer, uInt size) {
  std::unique_lock<platform::Lock> lock(mutex_);
  taker_waits_ = true;
  changed_.wait(lock, [this] { return read_ > taken_ || finished_; });
  taker_waits_ = false;
  // minizip asks for no piece past the entry's data; were it to, a read failure beats waiting forever.
  if (read_ == taken_) return UNZ_ERRNO;
  const std::size_t slot = taken_ % slot_count;
  const int code = codes_[slot];
  ADDON_ASSERT(size == sizes_[slot]);
  lock.unlock();
  if (code == UNZ_OK) {
    std::memcpy(buffer, &slots_[slot * largest_piece_], size);
    given_keys_ = keys_after_[slot];
  }
  lock.lock();
  ++taken_;
  const bool wake_reader = reader_waits_ && read_ - taken_ <= slot_count / 2;
  lock.unlock();
  if (wake_reader) changed_.notify_all();
  return code;
}

// Reads up to the entry's last piece or the first that fails, which minizip is then given in its turn, as
// it would have met the failure itself.
void PieceReadAhead::read_pieces() {
  for (std::uint64_t index = 0;; ++index) {
    const uInt size = unzNextPieceSize(&reader_);
    if (size == 0) break;
    {
      // Once the slots are full, the thread sleeps until half are free, rather than waking for each one.
      std::unique_lock<platform::Lock> lock(mutex_);
      if (index - taken_ >= slot_count) {
        reader_waits_ = true;
        changed_.wait(lock, [this, index] { return stopping_ || index - taken_ <= slot_count / 2; });
        reader_waits_ = false;
      }
      if (stopping_) break;
    }
    const std::size_t slot = index % slot_count;
    bool wake_taker = false;
    const int code = unzReadNextPiece(&reader_, &slots_[slot * largest_piece_]);
    {
      const std::lock_guard<platform::Lock> lock(mutex_);
      codes_[slot] = code;
      sizes_[slot] = size;
      std::copy(std::begin(reader_.keys), std::end(reader_.keys), keys_after_[slot].begin());
      read_ = index + 1;
      wake_taker = taker_waits_;
    }
    if (wake_taker) changed_.notify_all();
    if (code != UNZ_OK) break;
  }
  {
    const std::lock_guard<platform::Lock> lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

}  // namespace archive
