// A process-wide cell holding one scrambled configuration text: filled once, unscrambled in place at
// first use, wiped when the library unloads.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "config/configuration.h"

namespace config {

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

// The cells, created on first use so that plain text exists only once a caller needs it.
std::string_view token_prefix_text();
std::string_view builtin_password_prefix_text();
std::string_view builtin_password_core_text();

}  // namespace config
