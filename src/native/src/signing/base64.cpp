#include "signing/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace signing {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char pad = '=';

// The two characters of every 12-bit value, so that each lookup writes half of a group of four.
constexpr std::array<char, 2 * 4096> make_pairs() {
  std::array<char, 2 * 4096> pairs{};
  for (std::size_t value = 0; value < 4096; ++value) {
    pairs[2 * value] = alphabet[value >> 6];
    pairs[2 * value + 1] = alphabet[value & 63];
  }
  return pairs;
}
constexpr std::array<char, 2 * 4096> pairs = make_pairs();

inline void put_pair(char* out, std::uint32_t twelve_bits) { std::memcpy(out, &pairs[2 * twelve_bits], 2); }

}  // namespace

void base64_encode_to(const void* data, std::size_t length, char* out) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t i = 0;
  // Six bytes at a time while eight can be read, as one big-endian 64-bit word.
  for (; length - i >= 8; i += 6, out += 8) {
    std::uint64_t word = 0;
    for (int k = 0; k < 8; ++k) word = (word << 8) | bytes[i + k];
    put_pair(out, static_cast<std::uint32_t>(word >> 52) & 4095);
    put_pair(out + 2, static_cast<std::uint32_t>(word >> 40) & 4095);
    put_pair(out + 4, static_cast<std::uint32_t>(word >> 28) & 4095);
    put_pair(out + 6, static_cast<std::uint32_t>(word >> 16) & 4095);
  }
  for (; length - i >= 3; i += 3, out += 4) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    put_pair(out, group >> 12);
    put_pair(out + 2, group & 4095);
  }

  const std::size_t remaining = length - i;
  if (remaining > 0) {
    const std::uint8_t b0 = bytes[i];
    const std::uint8_t b1 = remaining == 2 ? bytes[i + 1] : 0;
    out[0] = alphabet[b0 >> 2];
    out[1] = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out[2] = remaining == 2 ? alphabet[(b1 & 15) << 2] : pad;
    out[3] = pad;
  }
}

std::string base64_encode(const void* data, std::size_t length) { return base64_encode_after({}, data, length); }

std::string base64_encode_after(std::string_view prefix, const void* data, std::size_t length) {
  std::string text(prefix.size() + base64_encoded_size(length), '\0');
  prefix.copy(text.data(), prefix.size());
  base64_encode_to(data, length, text.data() + prefix.size());
  return text;
}

}  // namespace signing
