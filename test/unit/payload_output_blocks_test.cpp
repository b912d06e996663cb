/*
 * Checks a byte store that takes its content either piece by piece or as one adopted array, and
 * gives it back joined in one array or as a list of blocks. Each test builds the same bytes in a
 * plain string beside it and compares. Joining and taking the blocks both empty the store, so
 * sizes and flags have to be read before either call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "payload/output_blocks.h"

namespace {

using payload::OutputBlocks;

constexpr std::size_t block = OutputBlocks::block_size;

// Bytes that differ from their neighbours, so that a piece out of place or doubled shows.
std::string numbered_bytes(std::size_t length, std::size_t from) {
  std::string bytes(length, '\0');
  // Neighbours differ by 16 or 17 modulo 256, as 131 / 8 is 16.375. Passing the bytes appended so
  // far as `from` makes successive pieces continue one sequence.
  for (std::size_t i = 0; i != length; ++i) bytes[i] = static_cast<char>((from + i) * 131 >> 3);
  return bytes;
}

TEST(PayloadOutputBlocks, JoinsPiecesInOrderWhereverTheBlocksEnd) {
  // In the sixth case the first two pieces add up to block - 1, so the 2-byte piece has one byte
  // on each side of the block's end.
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
    // The length comes from `appended`, because join() resets the store's own size and the bytes
    // may include zeros. The joined array lives until the end of this statement, after the string
    // has copied it.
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
  // Stops the test before the indexing below if the count is wrong; 2 * block + 3 bytes make two
  // full blocks and one of 3 bytes.
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].size(), block);
  EXPECT_EQ(taken[2].size(), 3u);
  EXPECT_TRUE(taken[0] + taken[1] + taken[2] == appended);
  EXPECT_EQ(blocks.size(), 0u);
  EXPECT_TRUE(blocks.blocks().empty());
}

// A block made in one piece: joined as it is, or cut into blocks for the readers, with its bytes kept either
// way; the room past the output, which was never written, never shows.
TEST(PayloadOutputBlocks, AnAdoptedBlockReadsAsTheBytesAppended) {
  const std::size_t sizes[] = {0, 1, block - 1, block + 1, 2 * block + 3};
  for (const std::size_t size : sizes) {
    for (const std::size_t room : {size, size + 7, 4 * size + 2 * block}) {
      // ASCII but for one byte in the middle
      std::string bytes = numbered_bytes(size, 0);
      for (char& c : bytes) c = static_cast<char>(c & 0x7f);
      // One high byte is enough to make is_ascii() false, so only the size 0 stays ASCII.
      if (size != 0) bytes[size / 2] = '\x80';
      // Builds a new store on each call, since joining consumes one and cutting needs another.
      const auto adopted = [&] {
        std::unique_ptr<char[]> whole(new char[room]);
        std::copy(bytes.begin(), bytes.end(), whole.get());
        OutputBlocks blocks;
        blocks.adopt(std::move(whole), size, room);
        return blocks;
      };
      const std::string name = std::to_string(size) + " bytes in " + std::to_string(room);
      OutputBlocks joined = adopted();
      EXPECT_EQ(joined.size(), size) << name;
      EXPECT_EQ(joined.is_ascii(), size == 0) << name;
      EXPECT_TRUE(std::string(joined.join().get(), size) == bytes) << name;
      EXPECT_EQ(joined.size(), 0u) << name;

      OutputBlocks cut = adopted();
      std::string pieces;
      for (const std::string& piece : cut.take_blocks()) {
        EXPECT_LE(piece.size(), block) << name;
        pieces += piece;
      }
      EXPECT_TRUE(pieces == bytes) << name;
    }
  }
}

}  // namespace
