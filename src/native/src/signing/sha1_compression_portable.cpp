#include <cstddef>
#include <cstdint>

#include "signing/sha1_compression.h"

namespace signing::sha1_compression {

namespace {

inline std::uint32_t rotate_left(std::uint32_t word, int bits) { return (word << bits) | (word >> (32 - bits)); }

inline std::uint32_t load_big_endian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The logical function and constant of round t, picked at compile time so that no round branches.
template <int t>
inline std::uint32_t mix(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  if constexpr (t < 20) {
    return (d ^ (b & (c ^ d))) + 0x5A827999u;  // Ch
  } else if constexpr (t < 40) {
    return (b ^ c ^ d) + 0x6ED9EBA1u;  // Parity
  } else if constexpr (t < 60) {
    return ((b & c) | (d & (b | c))) + 0x8F1BBCDCu;  // Maj
  } else {
    return (b ^ c ^ d) + 0xCA62C1D6u;  // Parity
  }
}

// Word t of the schedule, kept as a ring of 16 in the work area.
template <int t>
inline std::uint32_t schedule(std::uint32_t work[16]) {
  if constexpr (t < 16) {
    return work[t];
  } else {
    std::uint32_t& w = work[t & 15];
    w = rotate_left(work[(t + 13) & 15] ^ work[(t + 8) & 15] ^ work[(t + 2) & 15] ^ w, 1);
    return w;
  }
}

// One round with the working variables renamed instead of moved: the caller passes them rotated.
template <int t>
inline void round(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d, std::uint32_t& e,
                  std::uint32_t work[16]) {
  e += rotate_left(a, 5) + mix<t>(b, c, d) + schedule<t>(work);
  b = rotate_left(b, 30);
}

// Five rounds bring the names back to where they started.
template <int t>
inline void rounds_from(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, std::uint32_t& e,
                        std::uint32_t work[16]) {
  round<t>(a, b, c, d, e, work);
  round<t + 1>(e, a, b, c, d, work);
  round<t + 2>(d, e, a, b, c, work);
  round<t + 3>(c, d, e, a, b, work);
  round<t + 4>(b, c, d, e, a, work);
  if constexpr (t + 5 < 80) rounds_from<t + 5>(a, b, c, d, e, work);
}

}  // namespace

void portable(std::uint32_t state[5], std::uint32_t work[16], const std::uint8_t* blocks, std::size_t block_count) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (std::size_t n = 0; n < block_count; ++n) {
    const std::uint8_t* block = blocks + 64 * n;
    for (int t = 0; t < 16; ++t) work[t] = load_big_endian(block + 4 * t);
    const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
    rounds_from<0>(a, b, c, d, e, work);
    a += a0;
    b += b0;
    c += c0;
    d += d0;
    e += e0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
  state[4] = e;
}

}  // namespace signing::sha1_compression
