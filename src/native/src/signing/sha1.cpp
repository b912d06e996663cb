#include "signing/sha1.h"

#include <cstring>

#include "signing/secure_wipe.h"

namespace signing {

namespace {

std::uint32_t rotate_left(std::uint32_t word, int bits) { return (word << bits) | (word >> (32 - bits)); }

}  // namespace

Sha1::Sha1() { start(); }

Sha1::~Sha1() {
  // Nothing of the last message, its state or its digest outlives the engine.
  secure_wipe(state_, sizeof state_);
  secure_wipe(&count_low_, sizeof count_low_);
  secure_wipe(&count_high_, sizeof count_high_);
  secure_wipe(buffer_, sizeof buffer_);
  secure_wipe(digest_, sizeof digest_);
  secure_wipe(work_, sizeof work_);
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
    compress(buffer_);
    // Whole blocks go straight from the caller's data; only the tail passes through the buffer.
    for (; length - i >= block_size; i += block_size) compress(bytes + i);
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

  const std::uint8_t marker = 0x80;
  const std::uint8_t zero = 0;
  feed(&marker, 1);
  while ((count_low_ & 511) != 448) feed(&zero, 1);
  feed(count_bytes, sizeof count_bytes);

  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) digest_[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
  }

  secure_wipe(buffer_, sizeof buffer_);
  secure_wipe(state_, sizeof state_);
  count_low_ = 0;
  count_high_ = 0;
  secure_wipe(count_bytes, sizeof count_bytes);
  // One more round over the zeroed block leaves a state that is neither the digest nor the initial value.
  compress(buffer_);
}

void Sha1::copy_digest(std::uint8_t* destination) const {
  if (destination != nullptr) std::memcpy(destination, digest_, digest_size);
}

void Sha1::compress(const std::uint8_t* block) {
  for (int t = 0; t < 16; ++t) {
    const std::uint8_t* p = block + 4 * t;
    work_[t] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  }

  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  for (int t = 0; t < 80; ++t) {
    std::uint32_t& w = work_[t & 15];
    if (t >= 16) {
      w = rotate_left(work_[(t + 13) & 15] ^ work_[(t + 8) & 15] ^ work_[(t + 2) & 15] ^ w, 1);
    }
    std::uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const std::uint32_t temp = rotate_left(a, 5) + f + e + k + w;
    e = d;
    d = c;
    c = rotate_left(b, 30);
    b = a;
    a = temp;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

}  // namespace signing
