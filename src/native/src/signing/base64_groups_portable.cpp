#include <array>
#include <cstring>

#include "signing/base64_groups.h"

namespace signing::base64_groups {

namespace {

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

// Each group of three as the top of a big-endian 32-bit word, which both the 32- and the 64-bit build handle
// in one register; the last word of a step reads one byte past its twelve, so a step needs thirteen.
std::size_t portable(const std::uint8_t* bytes, std::size_t length, char* out) {
  std::size_t i = 0;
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
  return i;
}

}  // namespace signing::base64_groups
