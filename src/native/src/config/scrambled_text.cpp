#include "config/scrambled_text.h"

#include <algorithm>
#include <stdexcept>

namespace config {

ScrambledCell::ScrambledCell(const ScrambledText& stored) : length_(stored.length) {
  if (stored.length + 1 > capacity) throw std::length_error("scrambled configuration text too long");
  std::copy(stored.bytes, stored.bytes + stored.length + 1, bytes_.begin());
}

ScrambledCell::~ScrambledCell() {
  // volatile keeps the wipe from being dropped as a dead store at unload.
  volatile std::uint8_t* bytes = bytes_.data();
  for (std::size_t i = 0; i < capacity; ++i) bytes[i] = 0;
}

std::string_view ScrambledCell::plain() {
  std::call_once(unscrambled_, [this] {
    // The marker equals the key while the text is scrambled and turns into the terminator once XORed.
    if (bytes_[length_] != 0) {
      const std::uint8_t key = bytes_[length_];
      for (std::size_t i = 0; i <= length_; ++i) bytes_[i] ^= key;
    }
  });
  return {reinterpret_cast<const char*>(bytes_.data()), length_};
}

std::string_view token_prefix_text() {
  static ScrambledCell cell(token_prefix);
  return cell.plain();
}

std::string_view builtin_password_prefix_text() {
  static ScrambledCell cell(builtin_password_prefix);
  return cell.plain();
}

std::string_view builtin_password_core_text() {
  static ScrambledCell cell(builtin_password_core);
  return cell.plain();
}

}  // namespace config
