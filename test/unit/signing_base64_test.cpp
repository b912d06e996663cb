#include <gtest/gtest.h>

#include <string>

#include "signing/base64.h"

namespace {

using signing::base64_encode;

std::string encode(const std::string& bytes) { return base64_encode(bytes.data(), bytes.size()); }

TEST(SigningBase64, Rfc4648Section10Vectors) {
  struct Case {
    const char* input;
    const char* encoded;
  };
  for (const Case c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                       Case{"foob", "Zm9vYg=="}, Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}}) {
    EXPECT_EQ(encode(c.input), c.encoded) << "input \"" << c.input << "\"";
  }
}

TEST(SigningBase64, ZeroAndHighBytesAreData) {
  EXPECT_EQ(encode(std::string(1, '\0')), "AA==");
  EXPECT_EQ(encode(std::string("a\0b", 3)), "YQBi");
  EXPECT_EQ(encode("\xff\xff\xff"), "////");
  EXPECT_EQ(encode("\x80\xfe"), "gP4=");
}

TEST(SigningBase64, NullDataWithZeroLengthIsNotRead) { EXPECT_EQ(base64_encode(nullptr, 0), ""); }

TEST(SigningBase64, LengthIsFourPerStartedGroupWithoutLineBreaks) {
  for (const std::size_t length : {std::size_t{20}, std::size_t{57}, std::size_t{58}, std::size_t{100000}}) {
    const std::string text = encode(std::string(length, '\x5a'));
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4) << "length " << length;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "length " << length;
  }
  const std::string digest_text = encode(std::string(20, '\x01'));
  EXPECT_EQ(digest_text.size(), 28u);
  EXPECT_EQ(digest_text.find('='), 27u);
}

}  // namespace
