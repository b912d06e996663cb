// The SHA extensions are enabled for these functions alone, by target attribute: the rest of the module is
// built for the baseline processor, so it loads everywhere, and these run only after CPUID has said yes.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "signing/sha1_compression.h"

#define ADDON_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

namespace signing::sha1_compression {

namespace {

struct Lanes {
  __m128i abcd;     // a in the highest lane, as sha1rnds4 takes it
  __m128i e_input;  // e of four rounds ago, for sha1nexte
  __m128i message[4];
};

// Rounds 4g to 4g+3, with the schedule for later groups computed alongside (message[g % 4] holds
// words 4g to 4g+3, the highest lane first).
template <int g>
ADDON_SHA_TARGET inline void group(Lanes& lanes, __m128i& e) {
  __m128i* m = lanes.message;
  const __m128i e_plus_words = g == 0 ? _mm_add_epi32(e, m[0]) : _mm_sha1nexte_epu32(lanes.e_input, m[g % 4]);
  lanes.e_input = lanes.abcd;
  if constexpr (g >= 3 && g <= 18) m[(g + 1) % 4] = _mm_sha1msg2_epu32(m[(g + 1) % 4], m[g % 4]);
  lanes.abcd = _mm_sha1rnds4_epu32(lanes.abcd, e_plus_words, g / 5);
  if constexpr (g >= 1 && g <= 16) m[(g + 3) % 4] = _mm_sha1msg1_epu32(m[(g + 3) % 4], m[g % 4]);
  if constexpr (g >= 2 && g <= 17) m[(g + 2) % 4] = _mm_xor_si128(m[(g + 2) % 4], m[g % 4]);
  if constexpr (g + 1 < 20) group<g + 1>(lanes, e);
}

}  // namespace

ADDON_SHA_TARGET void sha_extensions(std::uint32_t state[5], std::uint32_t work[16], const std::uint8_t* blocks,
                                     std::size_t block_count) {
  // Reverses the bytes of each 32-bit word: the block's big-endian words as the processor's own.
  const __m128i word_byte_swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  auto* work_lanes = reinterpret_cast<__m128i*>(work);

  Lanes lanes;
  lanes.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (std::size_t n = 0; n < block_count; ++n) {
    const auto* block = reinterpret_cast<const __m128i*>(blocks + 64 * n);
    for (int i = 0; i < 4; ++i) {
      _mm_storeu_si128(work_lanes + i, _mm_shuffle_epi8(_mm_loadu_si128(block + i), word_byte_swap));
      lanes.message[i] = _mm_shuffle_epi32(_mm_loadu_si128(work_lanes + i), 0x1B);
    }
    const __m128i abcd_before = lanes.abcd;
    const __m128i e_before = e;
    group<0>(lanes, e);
    e = _mm_sha1nexte_epu32(lanes.e_input, e_before);
    lanes.abcd = _mm_add_epi32(lanes.abcd, abcd_before);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(lanes.abcd, 0x1B));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace signing::sha1_compression
