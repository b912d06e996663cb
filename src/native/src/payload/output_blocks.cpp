#include "payload/output_blocks.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace payload {

namespace {

// An adopted block is handed on as it is while its unused room is at most the output again: the pages past
// the output were never written, and a long text that the host keeps outside its heap keeps the block.
bool room_fits(std::size_t room, std::size_t size) { return room - size <= size + OutputBlocks::block_size; }

void require_kept(bool counts_only) {
  if (counts_only) throw std::logic_error("OutputBlocks: the output was counted, not kept");
}

// ORs the bytes together, so one test of the top bit answers for them all; no bytes give 0, which
// passes as ASCII.
unsigned char high_bits(const char* data, std::size_t size) {
  unsigned char bits = 0;
  for (std::size_t i = 0; i != size; ++i) bits |= static_cast<unsigned char>(data[i]);
  return bits;
}

}  // namespace

OutputBlocks OutputBlocks::counting() {
  OutputBlocks output;
  output.counts_only_ = true;
  return output;
}

void OutputBlocks::append(const char* data, std::size_t size) {
  if (counts_only_) {
    size_ += size;
    return;
  }
  if (adopted_ && adopted_room_ - size_ >= size) {
    std::copy_n(data, size, adopted_.get() + size_);
    size_ += size;
    return;
  }
  cut_adopted();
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

void OutputBlocks::adopt(std::unique_ptr<char[]> block, std::size_t size, std::size_t room) {
  if (size_ != 0 || adopted_ || counts_only_ || size > room) {
    throw std::logic_error("OutputBlocks::adopt: output already held, or none kept");
  }
  adopted_ = std::move(block);
  adopted_room_ = room;
  size_ = size;
}

bool OutputBlocks::is_ascii() const {
  if (adopted_) return high_bits(adopted_.get(), size_) < 0x80;
  unsigned char bits = 0;
  for (const std::string& block : blocks_) bits |= high_bits(block.data(), block.size());
  return bits < 0x80;
}

const std::vector<std::string>& OutputBlocks::blocks() {
  require_kept(counts_only_);
  cut_adopted();
  return blocks_;
}

// The blocks are made aside, so that running out of memory leaves the adopted block held.
void OutputBlocks::cut_adopted() {
  if (!adopted_) return;
  OutputBlocks cut;
  cut.append(adopted_.get(), size_);
  blocks_.swap(cut.blocks_);
  adopted_.reset();
  adopted_room_ = 0;
}

std::size_t OutputBlocks::joined_room() const {
  return adopted_ && room_fits(adopted_room_, size_) ? adopted_room_ : size_;
}

std::unique_ptr<char[]> OutputBlocks::join() {
  require_kept(counts_only_);
  std::unique_ptr<char[]> joined;
  if (adopted_ && room_fits(adopted_room_, size_)) {
    joined = std::move(adopted_);
  } else {
    joined.reset(new char[size_]);
    if (adopted_) std::copy_n(adopted_.get(), size_, joined.get());
    adopted_.reset();
  }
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
  require_kept(counts_only_);
  cut_adopted();
  std::vector<std::string> taken;
  taken.swap(blocks_);
  size_ = 0;
  return taken;
}

}  // namespace payload
