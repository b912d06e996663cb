// The inflate stage's output, gathered in blocks and joined once at the end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace payload {

// A growing string doubles its block, and holds the old one while it copies: near the host's longest string
// that asks a 32-bit process for one block of twice the output. Here the first block grows as a string does,
// up to block_size, and the rest are of that size; joining frees each block once it is copied, so the join
// needs the output's size once and no more.
class OutputBlocks {
 public:
  static constexpr std::size_t block_size = std::size_t{1} << 20;

  void append(const char* data, std::size_t size);
  std::size_t size() const { return size_; }
  // The bytes in order, in one string of their size; the blocks are empty afterwards.
  std::string join();

 private:
  std::vector<std::string> blocks_;
  std::size_t size_ = 0;
};

}  // namespace payload
