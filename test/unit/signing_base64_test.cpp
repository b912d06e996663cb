/*
 * Checks the Base64 encoder against published vectors, hand-picked bytes and a slow second encoder
 * written here. The helpers size the output first and then let the encoder fill it, so a wrong
 * size calculation shows up in the compared text as well.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "signing/base64.h"

namespace {

std::string encode(const void* data, std::size_t length) {
  // The string is made at its final size because the encoder writes through a bare pointer and
  // returns no length that is used here.
  std::string text(signing::base64_encoded_size(length), '\0');
  signing::base64_encode_to(data, length, text.data());
  return text;
}

// Takes the length from the string, so zero bytes inside it count; a literal containing one needs
// an explicit length to get here whole.
std::string encode(const std::string& bytes) { return encode(bytes.data(), bytes.size()); }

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
  // The bits of 61 00 62 split into 24, 16, 1 and 34, which are Y, Q, B and i.
  EXPECT_EQ(encode(std::string("a\0b", 3)), "YQBi");
  EXPECT_EQ(encode("\xff\xff\xff"), "////");
  EXPECT_EQ(encode("\x80\xfe"), "gP4=");
}

TEST(SigningBase64, NullDataWithZeroLengthIsNotRead) { EXPECT_EQ(encode(nullptr, 0), ""); }

TEST(SigningBase64, LengthIsFourPerStartedGroupWithoutLineBreaks) {
  // 57 bytes fill a 76-character line, the usual limit in mail, and 58 are the first to pass it,
  // so an encoder that wraps lines would fail here.
  for (const std::size_t length : {std::size_t{20}, std::size_t{57}, std::size_t{58}, std::size_t{100000}}) {
    const std::string text = encode(std::string(length, '\x5a'));
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4) << "length " << length;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "length " << length;
  }
  const std::string digest_text = encode(std::string(20, '\x01'));
  EXPECT_EQ(digest_text.size(), 28u);
  // 20 bytes are six groups of three and two bytes over, so the last of the 28 characters is the
  // only padding.
  EXPECT_EQ(digest_text.find('='), 27u);
}

// RFC 4648's definition taken literally, one 6-bit group at a time: the oracle for the table-driven encoder.
std::string encoded_bit_by_bit(const std::string& bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  const std::size_t bits = 8 * bytes.size();
  for (std::size_t bit = 0; bit < bits; bit += 6) {
    unsigned value = 0;
    for (std::size_t k = bit; k < bit + 6; ++k) {
      // Takes bits from the highest of each byte down, and zeros past the end. For "f", 01100110
      // gives 011001 (Z) and 100000 (g), and the padding loop adds two '='.
      const unsigned set = k < bits ? (static_cast<unsigned char>(bytes[k / 8]) >> (7 - k % 8)) & 1 : 0;
      value = (value << 1) | set;
    }
    text += alphabet[value];
  }
  while (text.size() % 4 != 0) text += '=';
  return text;
}

// Every length around the six-byte steps and their tails, with every byte value somewhere.
TEST(SigningBase64, EveryLengthUpTo70AgreesWithTheBitByBitEncoding) {
  for (std::size_t length = 0; length <= 70; ++length) {
    std::string bytes;
    // As 151 is odd, the bytes within one input are all different, and the length term shifts the
    // sequence from one input to the next.
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>((i * 151 + length * 7) & 255);
    EXPECT_EQ(encode(bytes), encoded_bit_by_bit(bytes)) << "length " << length;
  }
  std::string all_values;
  for (int value = 0; value < 256; ++value) all_values += static_cast<char>(value);
  EXPECT_EQ(encode(all_values), encoded_bit_by_bit(all_values));
}

}  // namespace
