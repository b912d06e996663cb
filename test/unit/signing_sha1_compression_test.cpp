/*
 * Runs the portable SHA-1 kernel and the one for SHA extensions on the same start state and
 * blocks, and compares the states they leave. It also pins what the extension kernel leaves in its
 * work area, and which kernel is picked as the fastest for this processor.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../fixtures/generated_text.h"
#include "platform/cpu_features.h"
#include "signing/sha1_compression.h"

namespace {

namespace compression = signing::sha1_compression;

// Bytes and chaining states that no message would give, so that every bit of both kernels is exercised.
std::vector<std::uint8_t> scattered_bytes(std::size_t length, std::uint32_t seed) {
  const std::string text = generated::bytes(length, seed);
  return {text.begin(), text.end()};
}

struct Outcome {
  std::uint32_t state[5];
  std::uint32_t work[16];
};

// Copies the start state, so one start can serve both kernels. The block count is a division by 64
// that drops a remainder, so callers pass whole blocks.
Outcome run(compression::Function function, const std::uint32_t (&start)[5], const std::vector<std::uint8_t>& blocks) {
  Outcome outcome{};
  std::memcpy(outcome.state, start, sizeof start);
  function(outcome.state, outcome.work, blocks.data(), blocks.size() / 64);
  return outcome;
}

TEST(SigningSha1Compression, ShaExtensionsAgreeWithThePortableKernel) {
  if (!platform::cpu_has_sha_extensions()) GTEST_SKIP() << "this processor has no SHA extensions";
  for (const std::size_t block_count : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}}) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      // The 20 bytes fill the five state words. The factor keeps the seeds for states (977 and up)
      // apart from those for blocks (1 to 20).
      const std::vector<std::uint8_t> state_bytes = scattered_bytes(20, seed * 977u);
      std::uint32_t start[5];
      std::memcpy(start, state_bytes.data(), sizeof start);
      const std::vector<std::uint8_t> blocks = scattered_bytes(64 * block_count, seed);
      const std::vector<std::uint8_t> unchanged = blocks;

      const Outcome portable = run(compression::portable, start, blocks);
      const Outcome extensions = run(compression::sha_extensions, start, blocks);
      EXPECT_EQ(std::memcmp(portable.state, extensions.state, sizeof portable.state), 0)
          << block_count << " blocks, seed " << seed;
      // The last block is left in the work area as big-endian words, and the caller's data untouched.
      const std::uint8_t* last = blocks.data() + 64 * (block_count - 1);
      for (int t = 0; t < 16; ++t) {
        // Bytes 01 02 03 04 make 0x01020304. Widening before the shift keeps a top byte of 128 or
        // more out of the sign bit of an int.
        const std::uint32_t word = (std::uint32_t{last[4 * t]} << 24) | (std::uint32_t{last[4 * t + 1]} << 16) |
                                   (std::uint32_t{last[4 * t + 2]} << 8) | last[4 * t + 3];
        EXPECT_EQ(extensions.work[t], word) << "word " << t << ", seed " << seed;
      }
      EXPECT_EQ(blocks, unchanged);
    }
  }
}

TEST(SigningSha1Compression, TheFastestIsTheShaExtensionsWhereThereAreAny) {
  // Compares function addresses, so a kernel with equal results but another address would fail.
  // Without the extensions, this is the test here that still runs.
  EXPECT_EQ(compression::fastest(),
            platform::cpu_has_sha_extensions() ? compression::sha_extensions : compression::portable);
}

}  // namespace
