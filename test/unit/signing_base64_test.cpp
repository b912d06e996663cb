#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cpu_features.h"
#include "signing/base64.h"
#include "signing/base64_groups.h"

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

// A kernel's groups, then base64_encode_to's own ending, as the encoder puts them together.
std::string encoded_with(signing::base64_groups::Function kernel, const std::string& bytes) {
  std::string text(signing::base64_encoded_size(bytes.size()), '\0');
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t done = kernel(data, bytes.size(), text.data());
  EXPECT_EQ(done % 3, 0u);
  const std::size_t written = done / 3 * 4;
  std::string rest(signing::base64_encoded_size(bytes.size() - done), '\0');
  signing::base64_encode_to(bytes.data() + done, bytes.size() - done, rest.data());
  return text.replace(written, std::string::npos, rest);
}

// Both kernels on every length around their steps (12 bytes, loads of 13 and 16) and some longer ones, against
// the bit-by-bit oracle; and in place, the text at the end of the room as pwd lays it out.
TEST(SigningBase64, TheSsse3KernelAgreesWithThePortableOneAndInPlace) {
  if (!platform::cpu_has_ssse3()) GTEST_SKIP() << "this processor has no SSSE3";
  for (std::size_t length = 0; length <= 100; length += length < 40 ? 1 : 7) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>((i * 151 + length * 7 + 3) & 255);
    const std::string expected = encoded_bit_by_bit(bytes);
    EXPECT_EQ(encoded_with(signing::base64_groups::portable, bytes), expected) << "length " << length;
    EXPECT_EQ(encoded_with(signing::base64_groups::ssse3, bytes), expected) << "length " << length;

    std::string room(signing::base64_encoded_size(length), '\0');
    room.replace(room.size() - length, length, bytes);
    signing::base64_encode_to(room.data() + room.size() - length, length, room.data());
    EXPECT_EQ(room, expected) << "in place, length " << length;
  }
}

}  // namespace
