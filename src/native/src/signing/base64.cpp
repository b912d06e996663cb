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

inline std::uint32_t load_big_endian_32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

void base64_encode_to(const void* data, std::size_t length, char* out) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t i = 0;
  // Twelve bytes at a time while thirteen can be read, each group of three as the top of a big-endian 32-bit
  // word, which both the 32- and the 64-bit build handle in one register. All of a step's reads come before
  // its writes, so a text at the very end of the output room is encoded in place.
  for (; length - i >= 13; i += 12, out += 16) {
    const std::uint32_t w0 = load_big_endian_32(bytes + i);
    const std::uint32_t w1 = load_big_endian_32(bytes + i + 3);
    const std::uint32_t w2 = load_big_endian_32(bytes + i + 6);
    const std::uint32_t w3 = load_big_endian_32(bytes + i + 9);
    put_pair(out, w0 >> 20);
    put_pair(out + 2, (w0 >> 8) & 4095);
    put_pair(out + 4, w1 >> 20);
    put_pair(out + 6, (w1 >> 8) & 4095);
    put_pair(out + 8, w2 >> 20);
    put_pair(out + 10, (w2 >> 8) & 4095);
    put_pair(out + 12, w3 >> 20);
    put_pair(out + 14, (w3 >> 8) & 4095);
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

}  // namespace signing
