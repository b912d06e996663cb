#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload/output_blocks.h"

namespace {

using payload::OutputBlocks;

constexpr std::size_t block = OutputBlocks::block_size;

// Bytes that differ from their neighbours, so that a piece out of place or doubled shows.
std::string numbered_bytes(std::size_t length, std::size_t from) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i != length; ++i) bytes[i] = static_cast<char>((from + i) * 131 >> 3);
  return bytes;
}

TEST(PayloadOutputBlocks, JoinsPiecesInOrderWhereverTheBlocksEnd) {
  const std::vector<std::vector<std::size_t>> appends = {
      {},
      {0},
      {1},
      {block - 1, 1},
      {block, 0, 1},
      {32768, block - 32769, 2, block + 5},
      {3 * block + 7},
  };
  for (const std::vector<std::size_t>& sizes : appends) {
    OutputBlocks blocks;
    std::string appended;
    for (const std::size_t size : sizes) {
      const std::string piece = numbered_bytes(size, appended.size());
      blocks.append(piece.data(), piece.size());
      appended += piece;
      EXPECT_EQ(blocks.size(), appended.size());
    }
    const std::string joined = blocks.join();
    EXPECT_EQ(joined.size(), appended.size());
    EXPECT_TRUE(joined == appended) << "pieces: " << sizes.size() << ", bytes: " << appended.size();
    EXPECT_EQ(blocks.size(), 0u);
  }
}

}  // namespace
