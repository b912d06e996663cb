// SSSE3 is enabled for this function alone, by target attribute: the rest of the module is built for the
// baseline processor, so it loads everywhere, and this runs only after CPUID has said yes. The method is
// Wojciech Muła's: a byte shuffle spreads each group of three over a 32-bit lane, two multiplications move
// the four 6-bit values to the low bits of their bytes, and a shuffle of offsets turns values into characters.
#include <immintrin.h>

#include "signing/base64_groups.h"

namespace signing::base64_groups {

__attribute__((target("ssse3"))) std::size_t ssse3(const std::uint8_t* bytes, std::size_t length, char* out) {
  // Bytes 1, 0, 2, 1 of each group, so that each 16-bit half of a lane holds the bits of two values.
  const __m128i spread = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m128i first_and_third = _mm_set1_epi32(0x0fc0fc00);
  const __m128i first_and_third_shifts = _mm_set1_epi32(0x04000040);
  const __m128i second_and_fourth = _mm_set1_epi32(0x003f03f0);
  const __m128i second_and_fourth_shifts = _mm_set1_epi32(0x01000010);
  // What to add to a value for its character, by the value's range: A-Z, a-z, 0-9, then + and /. The index
  // is 0 for a-z, 1 to 10 for 0-9 (the value less 51), 11 for +, 12 for /, and 13 for A-Z.
  const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  std::size_t i = 0;
  // Sixteen bytes are loaded for twelve.
  for (; length - i >= 16; i += 12, out += 16) {
    const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i lanes = _mm_shuffle_epi8(loaded, spread);
    const __m128i high = _mm_mulhi_epu16(_mm_and_si128(lanes, first_and_third), first_and_third_shifts);
    const __m128i low = _mm_mullo_epi16(_mm_and_si128(lanes, second_and_fourth), second_and_fourth_shifts);
    const __m128i values = _mm_or_si128(high, low);
    __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
    const __m128i below_26 = _mm_cmpgt_epi8(_mm_set1_epi8(26), values);
    range = _mm_or_si128(range, _mm_and_si128(below_26, _mm_set1_epi8(13)));
    const __m128i characters = _mm_add_epi8(values, _mm_shuffle_epi8(offsets, range));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), characters);
  }
  return i;
}

}  // namespace signing::base64_groups
