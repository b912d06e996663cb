/*
 * Hashes the inner pad and the text, then the outer pad and that first digest, all with the one
 * inherited SHA-1 state. Each pass must therefore be finished and copied out before the next
 * start, and two threads must not share an object.
 */
#include "signing/hmac_sha1.h"

#include <cstring>

#include "common/secure_wipe.h"

namespace signing {

void HmacSha1::compute(const void* text, std::size_t text_length, const void* key, std::size_t key_length,
                       std::uint8_t* digest_out) {
  // The zeros pad a shorter key: one of 20 bytes leaves 44 of them.
  std::memset(key_block_, 0, block_size);
  std::memset(inner_pad_, 0x36, block_size);
  std::memset(outer_pad_, 0x5c, block_size);

  // A key longer than a block is replaced by its digest; one of exactly 64 bytes is used as it is.
  if (key_length > block_size) {
    start();
    feed(key, key_length);
    finish();
    copy_digest(key_block_);
  } else if (key_length > 0) {
    std::memcpy(key_block_, key, key_length);
  }

  for (std::size_t i = 0; i < block_size; ++i) inner_pad_[i] ^= key_block_[i];
  std::uint8_t inner_digest[digest_size];
  start();
  feed(inner_pad_, block_size);
  feed(text, text_length);
  finish();
  copy_digest(inner_digest);

  for (std::size_t i = 0; i < block_size; ++i) outer_pad_[i] ^= key_block_[i];
  start();
  feed(outer_pad_, block_size);
  feed(inner_digest, digest_size);
  finish();
  copy_digest(digest_out);

  // XOR with the constant turns either pad back into the key, so the pads are wiped too.
  common::secure_wipe(key_block_, block_size);
  common::secure_wipe(inner_pad_, block_size);
  common::secure_wipe(outer_pad_, block_size);
  common::secure_wipe(inner_digest, digest_size);
}

}  // namespace signing
