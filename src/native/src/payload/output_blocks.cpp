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

std::string OutputBlocks::join() {
  std::string joined;
  if (blocks_.size() == 1) {
    joined = std::move(blocks_.front());
  } else if (!blocks_.empty()) {
    joined.reserve(size_);
    for (std::string& block : blocks_) {
      joined += block;
      std::string().swap(block);
    }
  }
  blocks_.clear();
  size_ = 0;
  return joined;
}

}  // namespace payload
