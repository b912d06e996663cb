// Reads and decrypts an open entry's data on a second thread, a few pieces ahead of minizip, which inflates
// them on the calling thread. ZipCrypto decryption is serial, so running it beside inflation is the way to
// take its time off an entry's extraction.
//
// Thread contract: made, read through (minizip's take of each piece) and destroyed on the thread that copies the
// entry, a turn's or one of the pool's; its own thread reads the pieces. The lock guards the counts and flags; a
// slot is the reading thread's until its piece is counted read, then the taker's until counted taken, so slots
// are filled and emptied outside the lock.
#pragma once

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/thread_sync.h"
#include "unzip.h"
#include "unzip_pieces.h"

namespace archive {

class PieceReadAhead {
 public:
  // Starts reading ahead the entry that the handle has open, from its next piece on. When no thread or no
  // buffer can be had, nothing changes and minizip reads the entry itself. While the read-ahead runs only its
  // thread reads the archive, so the handle may serve nothing but unzReadCurrentFile until it is destroyed.
  explicit PieceReadAhead(unzFile handle);
  // Stops and joins the thread, then gives the reading back to minizip at the first piece it was not given.
  ~PieceReadAhead();
  PieceReadAhead(const PieceReadAhead&) = delete;
  PieceReadAhead& operator=(const PieceReadAhead&) = delete;

  bool is_running() const { return thread_.joinable(); }

 private:
  // Enough pieces in flight that neither thread waits on the other's short stalls.
  static constexpr std::size_t slot_count = 16;

  static int give_piece(voidpf opaque, char* buffer, uInt size);
  int take_piece(char* buffer, uInt size);
  void read_pieces();

  unzFile handle_;
  unz_piece_reader reader_{};  // the thread's alone once it runs
  uInt largest_piece_ = 0;
  std::vector<char> slots_;    // slot_count pieces, each written by the thread, then read by minizip's caller
  std::array<int, slot_count> codes_{};  // how the read of each slot's piece ended
  std::array<uInt, slot_count> sizes_{};  // the size of each slot's piece
  using Keys = std::array<unsigned long, 3>;
  std::array<Keys, slot_count> keys_after_{};  // the decryption keys after each slot's piece
  Keys given_keys_{};                          // after the last piece given to minizip

  platform::Lock mutex_;
  platform::Signal changed_;
  std::uint64_t read_ = 0;   // pieces the thread has read, each good or the one that failed
  std::uint64_t taken_ = 0;  // pieces given to minizip
  bool stopping_ = false;
  bool finished_ = false;  // the thread reads no more pieces
  bool reader_waits_ = false;  // for free slots
  bool taker_waits_ = false;   // for a piece
  std::thread thread_;     // last: it starts once everything above is ready
};

}  // namespace archive
