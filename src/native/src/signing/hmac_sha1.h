// HMAC-SHA1 (RFC 2104, block length 64, digest length 20) on the engine's own SHA-1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "signing/sha1.h"

namespace signing {

class HmacSha1 : private Sha1 {
 public:
  static constexpr std::size_t digest_size = Sha1::digest_size;
  using Sha1::Compression;

  explicit HmacSha1(Compression compression = Compression::fastest) : Sha1(compression) {}

  // Writes the 20-byte digest of `text` under `key` to `digest_out`, or nothing when it is null.
  // The text is hashed straight from the caller's bytes, so its length has no limit of its own.
  void compute(const void* text, std::size_t text_length, const void* key, std::size_t key_length,
               std::uint8_t* digest_out);

 private:
  std::uint8_t key_block_[block_size];
  std::uint8_t inner_pad_[block_size];
  std::uint8_t outer_pad_[block_size];
};

}  // namespace signing
