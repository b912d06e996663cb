#include "signing/sha1.h"

#include <cstring>

#include "common/secure_wipe.h"

namespace signing {

Sha1::Sha1(Compression compression)
    : compress_blocks_(compression == Compression::portable ? sha1_compression::portable
                                                            : sha1_compression::fastest()) {
  start();
}

Sha1::~Sha1() {
  // Nothing of the last message, its state or its digest outlives the engine.
  common::secure_wipe(state_, sizeof state_);
  common::secure_wipe(&count_low_, sizeof count_low_);
  common::secure_wipe(&count_high_, sizeof count_high_);
  common::secure_wipe(buffer_, sizeof buffer_);
  common::secure_wipe(digest_, sizeof digest_);
  common::secure_wipe(work_, sizeof work_);
}

void Sha1::start() {
  state_[0] = 0x67452301u;
  state_[1] = 0xEFCDAB89u;
  state_[2] = 0x98BADCFEu;
  state_[3] = 0x10325476u;
  state_[4] = 0xC3D2E1F0u;
  count_low_ = 0;
  count_high_ = 0;
}

void Sha1::feed(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t used = (count_low_ >> 3) & (block_size - 1);

  const auto added_low = static_cast<std::uint32_t>(length << 3);
  count_low_ += added_low;
  if (count_low_ < added_low) ++count_high_;
  count_high_ += static_cast<std::uint32_t>(length >> 29);

  std::size_t i = 0;
  if (used + length >= block_size) {
    i = block_size - used;
    std::memcpy(buffer_ + used, bytes, i);
    compress_blocks_(state_, work_, buffer_, 1);
    // Whole blocks go straight from the caller's data; only the tail passes through the buffer.
    const std::size_t whole_blocks = (length - i) / block_size;
    if (whole_blocks > 0) {
      compress_blocks_(state_, work_, bytes + i, whole_blocks);
      i += whole_blocks * block_size;
    }
    used = 0;
  }
  if (length > i) std::memcpy(buffer_ + used, bytes + i, length - i);
}

void Sha1::finish() {
  std::uint8_t count_bytes[8];
  for (int i = 0; i < 4; ++i) {
    count_bytes[i] = static_cast<std::uint8_t>(count_high_ >> (24 - 8 * i));
    count_bytes[4 + i] = static_cast<std::uint8_t>(count_low_ >> (24 - 8 * i));
  }

  // The 0x80 marker, then zero bytes until 8 bytes short of a block end, then the count.
  static constexpr std::uint8_t padding[block_size] = {0x80};
  const std::size_t used = (count_low_ >> 3) & (block_size - 1);
  feed(padding, used < block_size - 8 ? block_size - 8 - used : 2 * block_size - 8 - used);
  feed(count_bytes, sizeof count_bytes);

  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) digest_[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
  }

  common::secure_wipe(buffer_, sizeof buffer_);
  common::secure_wipe(state_, sizeof state_);
  count_low_ = 0;
  count_high_ = 0;
  common::secure_wipe(count_bytes, sizeof count_bytes);
  // One more round over the zeroed block leaves a state that is neither the digest nor the initial value.
  compress_blocks_(state_, work_, buffer_, 1);
}

void Sha1::copy_digest(std::uint8_t* destination) const {
  if (destination != nullptr) std::memcpy(destination, digest_, digest_size);
}

}  // namespace signing
