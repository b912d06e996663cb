// The inflate stage's output, gathered in blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace payload {

// A growing string doubles its block, and holds the old one while it copies: near the host's longest string
// that asks a 32-bit process for one block of twice the output. Here the first block grows as a string does,
// up to block_size, and the rest are of that size; joining frees each block once it is copied, so the join
// needs the output's size once and no more. An output made in one piece is adopted whole instead, so that it
// is not copied at all when it is joined. Running out of memory (std::bad_alloc) in blocks(), join() or
// take_blocks() leaves the output as it was, so that the caller may free memory and ask again.
class OutputBlocks {
 public:
  static constexpr std::size_t block_size = std::size_t{1} << 20;

  // An output that counts its bytes and keeps none of them, for a pass that only measures.
  static OutputBlocks counting();

  // Into the adopted block while it has room, else into blocks.
  void append(const char* data, std::size_t size);
  // Takes over `block`, whose first `size` bytes of `room` are the output; only while nothing is held.
  void adopt(std::unique_ptr<char[]> block, std::size_t size, std::size_t room);
  std::size_t size() const { return size_; }
  bool is_ascii() const;
  // The blocks, an adopted one first cut into blocks.
  const std::vector<std::string>& blocks();

  // The bytes in order, in one heap block of joined_room() bytes, size() or more; empty afterwards.
  std::unique_ptr<char[]> join();
  std::size_t joined_room() const;
  // The blocks themselves, in order; empty afterwards.
  std::vector<std::string> take_blocks();

 private:
  void cut_adopted();

  std::vector<std::string> blocks_;
  std::unique_ptr<char[]> adopted_;
  std::size_t adopted_room_ = 0;
  std::size_t size_ = 0;
  bool counts_only_ = false;
};

}  // namespace payload
