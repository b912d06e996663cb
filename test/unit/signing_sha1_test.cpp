/*
 * Checks the streaming SHA-1 class against known digests, with messages fed in pieces of many
 * sizes. Each test goes through feed, finish and copy_digest in that order, and start makes a
 * finished object ready for another message. The compression is the test parameter, so the same
 * expectations hold for both choices.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "signing/sha1.h"
#include "signing_hex.h"

namespace {

using signing::Sha1;

// Every test runs on both compressions: the one this processor would use, and the plain C++ one.
class SigningSha1 : public testing::TestWithParam<Sha1::Compression> {};

// Expects finish to have been called already; it can be called again on the same object, as the
// null destination test does after its first copy.
std::string digest_of(Sha1& sha1) {
  std::uint8_t digest[Sha1::digest_size];
  sha1.copy_digest(digest);
  return to_hex(digest, sizeof digest);
}

// The piece size must not be zero, or the loop would never advance. An empty message feeds nothing
// and goes straight to finish.
std::string sha1_hex(Sha1::Compression compression, const std::string& message, std::size_t piece) {
  Sha1 sha1(compression);
  for (std::size_t i = 0; i < message.size(); i += piece) {
    // The last piece may be shorter: 56 bytes in pieces of 3 are 18 full pieces and one of 2.
    sha1.feed(message.data() + i, std::min(piece, message.size() - i));
  }
  sha1.finish();
  return digest_of(sha1);
}

TEST_P(SigningSha1, Fips180ExampleMessagesWhateverTheSplit) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) {
    // 63, 64 and 65 end a piece just before, on and just after a block's end; the last size
    // exceeds the message, which then goes in with one call.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{63}, std::size_t{64},
                                    std::size_t{65}, std::size_t{1000}, c.message.size() + 1}) {
      EXPECT_EQ(sha1_hex(GetParam(), c.message, piece), c.digest) << c.message.size() << " bytes in pieces of " << piece;
    }
  }
}

// Lengths around the point where the count no longer fits after the 0x80 marker (digests from sha1sum).
TEST_P(SigningSha1, PaddingAtTheBlockBoundaries) {
  struct Case {
    std::size_t length;
    const char* digest;
  };
  // The marker takes one byte and the count eight, so 55 bytes fill a block exactly (55 + 1 + 8 =
  // 64) and 56 need another. 119 and 120 are the same pair one block later.
  for (const Case c : {Case{0, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
                       Case{55, "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
                       Case{56, "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
                       Case{63, "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
                       Case{64, "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
                       Case{119, "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
                       Case{120, "f34c1488385346a55709ba056ddd08280dd4c6d6"},
                       Case{127, "89d95fa32ed44a7c610b7ee38517ddf57e0bb975"}}) {
    // Pieces of 7 do not line up with blocks: nine of them reach byte 63, so in the longer
    // messages the tenth crosses the block's end.
    EXPECT_EQ(sha1_hex(GetParam(), std::string(c.length, 'a'), 7), c.digest) << c.length << " bytes";
  }
}

TEST_P(SigningSha1, StartAfterFinishHashesAfresh) {
  Sha1 sha1(GetParam());
  sha1.feed("abc", 3);
  sha1.finish();
  sha1.start();
  sha1.feed("abc", 3);
  // An empty feed with a null pointer must leave the digest as it was.
  sha1.feed(nullptr, 0);
  sha1.finish();
  EXPECT_EQ(digest_of(sha1), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_P(SigningSha1, NullDestinationIsLeftAlone) {
  Sha1 sha1(GetParam());
  sha1.finish();
  // The real copy that follows shows that the null call neither crashed nor disturbed the finished
  // digest, here that of the empty message.
  sha1.copy_digest(nullptr);
  EXPECT_EQ(digest_of(sha1), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// The generator gives the two instances readable names; test names must be unique within the
// suite.
INSTANTIATE_TEST_SUITE_P(Compressions, SigningSha1,
                         testing::Values(Sha1::Compression::fastest, Sha1::Compression::portable),
                         [](const testing::TestParamInfo<Sha1::Compression>& info) {
                           return info.param == Sha1::Compression::portable ? "portable" : "fastest";
                         });

}  // namespace
