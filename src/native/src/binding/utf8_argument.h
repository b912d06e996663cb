// Reading a string argument as UTF-8 bytes, zero bytes included.
#pragma once

#include <napi.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace binding {

// The string's length in UTF-16 units, which the host knows without converting anything. Any other value
// fails in the host's conversion, as reading its bytes would.
std::size_t utf16_units(const Napi::Value& value);

// The host's two steps of reading a string: its UTF-8 length, then its bytes into `out`, which has room for
// `length` + 1 bytes (the host writes a terminator behind the text).
std::size_t utf8_length(const Napi::Value& value);
void copy_utf8(const Napi::Value& value, char* out, std::size_t length);
// One step instead of two where the length is guessed: the bytes of whole characters that fit in `room` bytes
// (and the terminator behind them), and how many those are.
std::size_t copy_utf8_within(const Napi::Value& value, char* out, std::size_t room);

// The UTF-8 bytes of a string argument, valid while the object lives. A UTF-16 unit never takes more than
// three UTF-8 bytes, so room for 3 x units + 1 bytes always holds the text and its terminator: a short text is
// converted once into the object's own room, a longer one once into a heap block of that room. Past a few
// million units the text takes the host's two steps into a block of its exact size instead, so that a string
// near the host's longest asks for no more memory than its bytes. The text is followed by a zero byte, not
// counted in its size. The room is wiped at the end, since the text may be a password.
class Utf8Argument {
 public:
  static constexpr std::size_t room_size = 1024;
  static constexpr bool fits_room(std::size_t units) { return units <= (room_size - 1) / 3; }
  static constexpr std::size_t most_units_read_once = std::size_t{1} << 22;

  explicit Utf8Argument(const Napi::Value& value) : Utf8Argument(value, utf16_units(value)) {}
  // For a caller that has asked for utf16_units(value) already.
  Utf8Argument(const Napi::Value& value, std::size_t units);
  ~Utf8Argument();
  Utf8Argument(const Utf8Argument&) = delete;
  Utf8Argument& operator=(const Utf8Argument&) = delete;

  std::string_view text() const { return text_; }

 private:
  char room_[room_size];
  std::unique_ptr<char[]> long_text_;
  std::string_view text_;
};

}  // namespace binding
