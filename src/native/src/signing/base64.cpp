#include "signing/base64.h"

#include <cstdint>

namespace signing {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char pad = '=';

}  // namespace

std::string base64_encode(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::string text;
  text.reserve((length / 3 + (length % 3 != 0)) * 4);

  std::size_t i = 0;
  for (; length - i >= 3; i += 3) {
    const std::uint8_t b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
    text += alphabet[b0 >> 2];
    text += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    text += alphabet[((b1 & 15) << 2) | (b2 >> 6)];
    text += alphabet[b2 & 63];
  }

  const std::size_t remaining = length - i;
  if (remaining > 0) {
    const std::uint8_t b0 = bytes[i];
    const std::uint8_t b1 = remaining == 2 ? bytes[i + 1] : 0;
    text += alphabet[b0 >> 2];
    text += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    text += remaining == 2 ? alphabet[(b1 & 15) << 2] : pad;
    text += pad;
  }
  return text;
}

}  // namespace signing
