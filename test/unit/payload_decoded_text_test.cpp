#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "payload/decoded_text.h"
#include "text/text_too_long.h"

namespace {

using Form = text::HostText::Form;

// A host whose longest string is four characters, so that every bound is a few bytes away.
constexpr std::size_t longest = 4;

struct Case {
  const char* name;
  std::string output;
  bool whole;
  Form form;
  std::u16string text;  // the host's string: the bytes handed over, widened, or the units read here
  const char* error;    // empty when a text is formed
};

const std::vector<Case> cases = {
    {"empty", "", true, Form::latin1, u"", ""},
    {"ASCII", "abc", true, Form::latin1, u"abc", ""},
    {"ASCII of the longest", "abcd", true, Form::latin1, u"abcd", ""},
    {"ASCII past the longest", "abcde", true, Form::latin1, u"",
     "The result of 5 bytes would be a string of 5 characters, more than the host's longest string of 4 characters"},
    {"UTF-8 of up to the longest in bytes, for the host to read", "aa\xC3\xA9", true, Form::utf8, u"aa\xC3\xA9", ""},
    {"more bytes than the longest, Latin-1 characters that fit", "aaa\xC3\xA9", true, Form::latin1, u"aaa\u00E9", ""},
    {"more bytes than the longest, other characters that fit", "aa\xE6\x97\xA5", true, Form::utf16, u"aa\u65E5", ""},
    {"ill-formed bytes that fit as replacements", "aa\xE6\x97\xC3", true, Form::utf16, u"aa\uFFFD\uFFFD", ""},
    {"characters past the longest", "aaa\xF0\x9F\x98\x80", true, Form::latin1, u"",
     "The result of 7 bytes would be a string of 5 characters, more than the host's longest string of 4 characters"},
    // The stage stops once its output passes three bytes a character: the figures are those of what it made,
    // the bytes a lower bound.
    {"an output the stage stopped short", "abcdefghijk\xC3\xA9", false, Form::latin1, u"",
     "The result of at least 13 bytes would be a string of 12 characters, more than the host's longest string of "
     "4 characters"},
};

std::u16string widened(const char* bytes, std::size_t length) {
  std::u16string text;
  for (std::size_t i = 0; i != length; ++i) text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
  return text;
}

TEST(PayloadDecodedText, FormsTheOutputForTheHostOrRefusesIt) {
  for (const Case& c : cases) {
    payload::InflatedPayload inflated;
    // Two blocks, so that a character cut between them shows.
    inflated.output.append(c.output.data(), c.output.size() / 2);
    inflated.output.append(c.output.data() + c.output.size() / 2, c.output.size() - c.output.size() / 2);
    inflated.whole = c.whole;
    try {
      const text::HostText formed = payload::decoded_text(std::move(inflated), longest);
      EXPECT_EQ(std::string(c.error), "") << c.name;
      EXPECT_EQ(formed.form, c.form) << c.name;
      const std::u16string text = formed.form == Form::utf16 ? std::u16string(formed.units.get(), formed.length)
                                                             : widened(formed.bytes.get(), formed.length);
      EXPECT_TRUE(text == c.text) << c.name;
    } catch (const text::TextTooLong& too_long) {
      EXPECT_EQ(std::string(too_long.what()), c.error) << c.name;
    }
  }
}

}  // namespace
