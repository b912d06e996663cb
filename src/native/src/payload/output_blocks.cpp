#include "payload/output_blocks.h"

#include <algorithm>
#include <utility>

namespace payload {

void OutputBlocks::append(const char* data, std::size_t size) {
  while (size != 0) {
    if (blocks_.empty() || blocks_.back().size() == block_size) {
      std::string& fresh = blocks_.emplace_back();
      if (blocks_.size() > 1) fresh.reserve(block_size);
    }
    std::string& block = blocks_.back();
    const std::size_t taken = std::min(size, block_size - block.size());
    block.append(data, taken);
    data += taken;
    size -= taken;
    size_ += taken;
  }
}

std::unique_ptr<char[]> OutputBlocks::join() {
  std::unique_ptr<char[]> joined(new char[size_]);
  char* out = joined.get();
  for (std::string& block : blocks_) {
    block.copy(out, block.size());
    out += block.size();
    std::string().swap(block);
  }
  blocks_.clear();
  size_ = 0;
  return joined;
}

std::vector<std::string> OutputBlocks::take_blocks() {
  std::vector<std::string> taken;
  taken.swap(blocks_);
  size_ = 0;
  return taken;
}

}  // namespace payload
