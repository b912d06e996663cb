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
    const std::string joined(blocks.join().get(), appended.size());
    EXPECT_TRUE(joined == appended) << "pieces: " << sizes.size() << ", bytes: " << appended.size();
    EXPECT_EQ(blocks.size(), 0u);
    EXPECT_TRUE(blocks.blocks().empty());
  }
}

TEST(PayloadOutputBlocks, HandsItsBlocksOverInOrder) {
  OutputBlocks blocks;
  const std::string appended = numbered_bytes(2 * block + 3, 0);
  blocks.append(appended.data(), 5);
  blocks.append(appended.data() + 5, appended.size() - 5);
  const std::vector<std::string> taken = blocks.take_blocks();
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].size(), block);
  EXPECT_EQ(taken[2].size(), 3u);
  EXPECT_TRUE(taken[0] + taken[1] + taken[2] == appended);
  EXPECT_EQ(blocks.size(), 0u);
  EXPECT_TRUE(blocks.blocks().empty());
}

}  // namespace
