/*
 * Checks HMAC-SHA1 digests against fixed hexadecimal values, once for each compression choice. The
 * helper makes a new engine for every digest, so those results can't depend on earlier calls; the
 * test with a null output instead uses one engine twice. Keys are tried on both sides of the
 * 64-byte block, where HMAC changes how it treats them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "signing/hmac_sha1.h"
#include "signing_hex.h"

namespace {

using signing::HmacSha1;

// Every test runs on both compressions: the one this processor would use, and the plain C++ one.
class SigningHmacSha1 : public testing::TestWithParam<HmacSha1::Compression> {
 protected:
  std::string hmac_hex(const std::string& key, const std::string& text) {
    HmacSha1 hmac(GetParam());
    std::uint8_t digest[HmacSha1::digest_size];
    // The text comes before the key, and both are pointer and length, so swapping them would still
    // compile.
    hmac.compute(text.data(), text.size(), key.data(), key.size(), digest);
    return to_hex(digest, sizeof digest);
  }
};

// The cast keeps the low 8 bits, so the values wrap after 255. With 25 and 1 it gives the bytes
// 0x01 to 0x19, the key of case 4.
std::string counting_bytes(std::size_t length, std::uint8_t first) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(first + i);
  return bytes;
}

TEST_P(SigningHmacSha1, Rfc2202TestCases) {
  struct Case {
    const char* name;
    std::string key;
    std::string text;
    const char* digest;
  };
  // The 80-byte keys in cases 6 and 7 exceed the block and are replaced by their own digest, while
  // the shorter ones are padded with zeros.
  const Case cases[] = {
      {"1", std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"2", "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {"3", std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {"4", counting_bytes(25, 1), std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {"5", std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {"6", std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {"7", std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const Case& c : cases) EXPECT_EQ(hmac_hex(c.key, c.text), c.digest) << "RFC 2202 case " << c.name;
}

// Digests from Python's hmac module: 64 bytes is the last key length used as it is.
TEST_P(SigningHmacSha1, KeyOf64BytesIsUsedAndOf65BytesIsHashed) {
  struct Case {
    std::size_t key_length;
    const char* digest;
  };
  // The two keys differ by one final byte, yet take different routes: 64 bytes fill the block
  // exactly, and 65 are first hashed down to 20.
  for (const Case c : {Case{64, "b13603d1b19be42b92e3ecfb21d39e96acf18bc9"},
                       Case{65, "0a44b6e8a3d54e8a479ef37de5aa56d87e530454"}}) {
    EXPECT_EQ(hmac_hex(counting_bytes(c.key_length, 0), "Sixty-four or more"), c.digest)
        << c.key_length << "-byte key";
  }
}

TEST_P(SigningHmacSha1, EmptyKeyEmptyTextAndLongText) {
  EXPECT_EQ(hmac_hex("", ""), "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d");
  // 100000 bytes are 1562 full blocks and 32 bytes over, so this covers a long run of blocks as
  // well as a partial last one.
  EXPECT_EQ(hmac_hex("Jefe", std::string(100000, 'x')), "1ddb85a871e140ebffa0dc2581dd19975e518dc2");
}

TEST_P(SigningHmacSha1, NullDigestOutWritesNothingAndLeavesTheEngineUsable) {
  HmacSha1 hmac(GetParam());
  hmac.compute("Hi There", 8, "Jefe", 4, nullptr);
  std::uint8_t digest[HmacSha1::digest_size] = {};
  // Uses the same engine with another text and expects the digest of RFC 2202 case 2, which would
  // differ if anything from the first call were carried over.
  hmac.compute("what do ya want for nothing?", 28, "Jefe", 4, digest);
  EXPECT_EQ(to_hex(digest, sizeof digest), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

// Without this, the TEST_P bodies above would have no parameter to run with.
INSTANTIATE_TEST_SUITE_P(Compressions, SigningHmacSha1,
                         testing::Values(HmacSha1::Compression::fastest, HmacSha1::Compression::portable),
                         [](const testing::TestParamInfo<HmacSha1::Compression>& info) {
                           // Names the runs after the choice instead of by index, so a failure
                           // tells which compression was used; such names may hold only letters,
                           // digits and underscores.
                           return info.param == HmacSha1::Compression::portable ? "portable" : "fastest";
                         });

}  // namespace
