#include "config/scrambled_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <stdexcept>

#include "common/secure_wipe.h"
#include "config/configuration.h"

namespace config {
namespace {

class ScrambledCell {
 public:
  explicit ScrambledCell(const ScrambledText& stored);
  ~ScrambledCell();
  ScrambledCell(const ScrambledCell&) = delete;
  ScrambledCell& operator=(const ScrambledCell&) = delete;

  // The plain text; the first call unscrambles the cell.
  std::string_view plain();

 private:
  static constexpr std::size_t capacity = 16;  // the longest text (15) and its marker
  std::array<std::uint8_t, capacity> bytes_{};
  std::size_t length_;
  std::once_flag unscrambled_;
};

ScrambledCell::ScrambledCell(const ScrambledText& stored) : length_(stored.length) {
  if (stored.length + 1 > capacity) throw std::length_error("scrambled configuration text too long");
  std::copy(stored.bytes, stored.bytes + stored.length + 1, bytes_.begin());
}

ScrambledCell::~ScrambledCell() { common::secure_wipe(bytes_.data(), capacity); }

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

}  // namespace

// Function-local statics: the plain text exists only once a caller needs it.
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

common::SecretText builtin_password_texts() {
  common::SecretText password(builtin_password_prefix_text());
  password.append(builtin_password_core_text());
  return password;
}

}  // namespace config
