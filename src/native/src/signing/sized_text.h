// A text written at its known size: in the object's own room when it is short, so that a short text costs no
// heap block, and in one heap block otherwise. The room is wiped at the end, since the text may encode a
// password.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

#include "common/assertions.h"
#include "common/secure_wipe.h"

namespace signing {

class SizedText {
 public:
  static constexpr std::size_t room_size = 512;

  SizedText() = default;
  ~SizedText() { wipe_room(); }
  SizedText(const SizedText&) = delete;
  SizedText& operator=(const SizedText&) = delete;

  // Room for exactly `size` bytes, to be written by the caller, and a terminator slot behind them; what the
  // text held before is dropped.
  char* make_room(std::size_t size) {
    wipe_room();
    data_ = room_;
    size_ = 0;
    if (size > room_size) {
      // Not filled first: every byte is written by the caller.
      long_text_.reset(new char[size + 1]);
      data_ = long_text_.get();
    }
    size_ = size;
    room_made_ = size;
    return data_;
  }

  // Keeps the first `size` bytes of the room made last.
  void shorten(std::size_t size) {
    ADDON_ASSERT(size <= room_made_);
    size_ = size;
  }

  std::string_view view() const { return {data_, size_}; }

  // The heap block that holds a long text, handed over, the text left empty; null for a text in the room.
  std::unique_ptr<char[]> release_block() {
    if (data_ == room_) return nullptr;
    data_ = room_;
    size_ = 0;
    room_made_ = 0;
    return std::move(long_text_);
  }

 private:
  // All of the room made last, since a shortened text may have been written longer first.
  void wipe_room() {
    if (data_ == room_) common::secure_wipe(room_, room_made_);
  }

  char room_[room_size + 1];
  char* data_ = room_;
  std::size_t size_ = 0;
  std::size_t room_made_ = 0;
  std::unique_ptr<char[]> long_text_;
};

}  // namespace signing
