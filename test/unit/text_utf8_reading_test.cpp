/*
 * Checks the measuring and reading of UTF-8 that arrives in pieces, against a table of bytes and
 * their expected UTF-16 text. Each entry is cut in many ways, since a character may be split
 * between pieces. Measuring gives the unit count and whether the text fits Latin-1; reading then
 * writes UTF-16 units or, where it fits, Latin-1 bytes, and empties the pieces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8_reading.h"

namespace {

// Bytes and the UTF-16 text that the WHATWG decoder makes of them, written out from its rules.
struct Case {
  const char* name;
  std::string bytes;
  std::u16string text;
};

const std::u16string fffd = u"\uFFFD";

// The number of replacements is the delicate part. A sequence that is valid so far but cut short
// gives one: E6 97 gives a single U+FFFD. A second byte the lead does not allow ends the sequence
// at once and is judged afresh: after ED only 80 to 9F may follow, so ED A0 80 gives three.
const std::vector<Case> cases = {
    {"empty", "", u""},
    {"ASCII with a zero byte", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"a two-byte character", "\xC3\xA9", u"\u00E9"},
    {"a three-byte character", "\xE6\x97\xA5", u"\u65E5"},
    {"the largest one-unit character", "\xEF\xBF\xBF", u"\uFFFF"},
    {"a four-byte character", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"the largest character", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"a lone continuation byte", "a\x80" "b", u"a" + fffd + u"b"},
    {"a two-byte sequence cut at the end", "ab\xC3", u"ab" + fffd},
    {"a three-byte sequence cut at the end, one replacement", "\xE6\x97", fffd},
    {"a four-byte sequence cut at the end, one replacement", "\xF0\x9F\x98", fffd},
    {"a sequence broken by ASCII", "\xE6\x97" "a", fffd + u"a"},
    {"a sequence broken by another lead", "\xE6\xC3\xA9", fffd + u"\u00E9"},
    {"an overlong two-byte form", "\xC0\x80", fffd + fffd},
    {"an overlong three-byte form", "\xE0\x80\x80", fffd + fffd + fffd},
    {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", fffd + fffd + fffd + fffd},
    {"a surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
    {"past U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
    {"bytes that start nothing", "\xF5\xFE\xFF", fffd + fffd + fffd},
    {"long ASCII runs around a character", "abcdefghijklmnop\xC3\xA9qrstuvwxyz0123456789",
     u"abcdefghijklmnop\u00E9qrstuvwxyz0123456789"},
};

bool all_latin1(const std::u16string& text) {
  for (const char16_t unit : text) {
    // U+FFFD is above this limit, so input with a malformed sequence never counts as Latin-1.
    // Empty text does.
    if (unit > 0xFF) return false;
  }
  return true;
}

// The bytes in every way of cutting them into two pieces, and one piece a byte.
std::vector<std::vector<std::string>> cuttings(const std::string& bytes) {
  std::vector<std::vector<std::string>> all;
  // Cuts at 0 and at the end are included, so empty pieces occur too. Three bytes give four such
  // pairs, and the single bytes make a fifth cutting.
  for (std::size_t at = 0; at <= bytes.size(); ++at) all.push_back({bytes.substr(0, at), bytes.substr(at)});
  std::vector<std::string> single_bytes;
  for (const char c : bytes) single_bytes.emplace_back(1, c);
  all.push_back(single_bytes);
  return all;
}

TEST(TextUtf8Reading, MeasuresAndReadsAsTheHostDoesWhereverThePiecesEnd) {
  for (const Case& c : cases) {
    for (const std::vector<std::string>& pieces : cuttings(c.bytes)) {
      const text::Utf16Measure measure = text::measure_utf8(pieces);
      // Units are UTF-16 code units, so the four bytes of U+1F600 count as two.
      EXPECT_EQ(measure.units, c.text.size()) << c.name << ", " << pieces.size() << " pieces";
      EXPECT_EQ(measure.latin1, all_latin1(c.text)) << c.name;

      // Room to spare, so that a unit written past the text shows instead of overrunning.
      std::vector<std::string> read = pieces;
      // A text of one unit gets 10 places, of which the last 9 must still hold '?' afterwards.
      std::u16string units(2 * c.text.size() + 8, u'?');
      text::read_utf8_as_utf16(read, units.data());
      EXPECT_TRUE(units == c.text + std::u16string(c.text.size() + 8, u'?')) << c.name << ", " << pieces.size();
      for (const std::string& piece : read) EXPECT_TRUE(piece.empty()) << c.name << ": a piece left unfreed";

      if (!measure.latin1) continue;
      // The first reading emptied its pieces, so the second needs a fresh copy.
      read = pieces;
      std::string latin1(2 * c.text.size() + 8, '?');
      text::read_utf8_as_latin1(read, latin1.data());
      std::u16string widened;
      // Going through unsigned char keeps 0xE9 as 0x00E9; a signed char would widen to 0xFFE9.
      for (const char byte : latin1) widened += static_cast<char16_t>(static_cast<unsigned char>(byte));
      EXPECT_TRUE(widened == c.text + std::u16string(c.text.size() + 8, u'?')) << c.name << ", " << pieces.size();
    }
  }
}

}  // namespace
