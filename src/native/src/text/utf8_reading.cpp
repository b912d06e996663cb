/*
 * Decodes UTF-8 in two passes through one state machine: measure_utf8 counts units and learns
 * whether Latin-1 suffices, then a writer fills a buffer of that size. Both passes share
 * Utf8Decoder and differ only in the sink, so count and output agree on malformed bytes too.
 * Measuring must come first, since writing empties the pieces.
 */
#include "text/utf8_reading.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace text {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Hands a sink each run of ASCII bytes (sink.ascii) and each other character (sink.character), the sequence
// in progress kept across pieces.
class Utf8Decoder {
 public:
  template <typename Sink>
  void read(std::string_view bytes, Sink& sink) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (needed_ == 0) {
        const std::size_t run = ascii_run(bytes, i);
        if (run != 0) {
          sink.ascii(bytes.substr(i, run));
          i += run;
        } else {
          start(byte, sink);
          ++i;
        }
      } else if (byte < low_ || byte > high_) {
        // The sequence so far is one U+FFFD; the byte is read again as the start of the next character.
        reset();
        sink.character(replacement);
      } else {
        code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
        // Only the second byte has narrowed bounds, so they widen again here: E0 A0 80 gives
        // U+0800, while E0 80 fails below 0xA0 and gives two U+FFFD.
        low_ = 0x80;
        high_ = 0xBF;
        if (--needed_ == 0) sink.character(code_point_);
        ++i;
      }
    }
  }

  // A sequence cut at the end of the text is one U+FFFD.
  template <typename Sink>
  void finish(Sink& sink) {
    if (needed_ != 0) {
      reset();
      sink.character(replacement);
    }
  }

 private:
  // The bounds of the second byte exclude overlong forms, surrogates and code points past U+10FFFF.
  template <typename Sink>
  void start(unsigned char lead, Sink& sink) {
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed_ = 1;
      code_point_ = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed_ = 2;
      code_point_ = lead & 0x0Fu;
      if (lead == 0xE0) low_ = 0xA0;
      if (lead == 0xED) high_ = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed_ = 3;
      code_point_ = lead & 0x07u;
      if (lead == 0xF0) low_ = 0x90;
      if (lead == 0xF4) high_ = 0x8F;
    } else {
      sink.character(replacement);
    }
  }

  // The bounds must return to these defaults, since start sets them for four leads only;
  // code_point_ is overwritten there.
  void reset() {
    needed_ = 0;
    low_ = 0x80;
    high_ = 0xBF;
  }

  char32_t code_point_ = 0;
  unsigned needed_ = 0;
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
};

struct Measuring {
  Utf16Measure measure;
  void ascii(std::string_view run) { measure.units += run.size(); }
  void character(char32_t c) {
    measure.units += c > 0xFFFF ? 2 : 1;
    // U+FFFD is above 0xFF, so one malformed sequence rules out Latin-1.
    if (c > 0xFF) measure.latin1 = false;
  }
};

struct Latin1Writing {
  char* out;
  void ascii(std::string_view run) {
    std::memcpy(out, run.data(), run.size());
    out += run.size();
  }
  // Keeps the low eight bits, the whole character only when the measure found latin1.
  void character(char32_t c) { *out++ = static_cast<char>(c); }
};

struct Utf16Writing {
  char16_t* out;
  void ascii(std::string_view run) {
    for (const char c : run) *out++ = static_cast<char16_t>(c);
  }
  void character(char32_t c) {
    if (c > 0xFFFF) {
      // U+1F600 leaves 0xF600: its upper bits, 0x3D, give 0xD83D and its lower ten, 0x200, give
      // 0xDE00.
      c -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(c);
    }
  }
};

template <typename Sink>
void read_freeing(std::vector<std::string>& pieces, Sink& sink) {
  Utf8Decoder decoder;
  for (std::string& piece : pieces) {
    decoder.read(piece, sink);
    // Swapping gives up the piece's heap block at once, where clear() would usually keep it; the
    // decoder carries over only bits, no pointer into the piece.
    std::string().swap(piece);
  }
  decoder.finish(sink);
}

}  // namespace

std::size_t ascii_run(std::string_view bytes, std::size_t from) {
  std::size_t i = from;
  while (bytes.size() - i >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    // Tests the top bit of eight bytes at once, whatever the byte order; the loop below finds the
    // exact end.
    if ((word & 0x8080808080808080u) != 0) break;
    i += 8;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i - from;
}

Utf16Measure measure_utf8(const std::vector<std::string>& pieces) {
  Utf8Decoder decoder;
  Measuring sink;
  for (const std::string& piece : pieces) decoder.read(piece, sink);
  decoder.finish(sink);
  return sink.measure;
}

void read_utf8_as_latin1(std::vector<std::string>& pieces, char* out) {
  Latin1Writing sink{out};
  read_freeing(pieces, sink);
}

void read_utf8_as_utf16(std::vector<std::string>& pieces, char16_t* out) {
  Utf16Writing sink{out};
  read_freeing(pieces, sink);
}

}  // namespace text
