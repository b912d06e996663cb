// Hexadecimal form of digests, so that failures print the published vectors as they are written.
#pragma once

#include <cstdint>
#include <string>

inline std::string to_hex(const std::uint8_t* bytes, std::size_t length) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}
