// How the host reads UTF-8 bytes into its strings, for a text that comes in pieces (a sequence may be cut
// between two of them): the WHATWG decoder, which turns each maximal part of a sequence that cannot go on into
// one U+FFFD and starts the next character at the byte that broke it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

struct Utf16Measure {
  std::size_t units = 0;  // of the host's string, two for a character past U+FFFF
  bool latin1 = true;     // every character below U+0100, so that the string takes one byte a character
};

// The length of the run of ASCII bytes at `from`, eight bytes a step while they last.
std::size_t ascii_run(std::string_view bytes, std::size_t from);

Utf16Measure measure_utf8(const std::vector<std::string>& pieces);

// The host's string of the pieces, written to `out`, which has room for measure_utf8(pieces).units units;
// as Latin-1 only when the measure found it latin1. Each piece is freed once it is read.
void read_utf8_as_latin1(std::vector<std::string>& pieces, char* out);
void read_utf8_as_utf16(std::vector<std::string>& pieces, char16_t* out);

}  // namespace text
