/*
 * Joins the two configured key pieces, takes the HMAC-SHA1 of the text under that key and returns
 * the digest as base64 in a fixed array without a terminator.
 */
#include "signing/url_signer.h"

#include <cstdint>
#include <cstring>

#include "config/configuration.h"
#include "signing/base64.h"
#include "signing/hmac_sha1.h"
#include "common/secure_wipe.h"

namespace signing {

UrlSignature url_sign(std::string_view text) {
  // The key is joined on the stack and wiped after use; each piece ends at its terminator.
  char key[sizeof config::signing_key_head + sizeof config::signing_key_tail];
  std::size_t key_length = 0;
  for (const char* piece : {config::signing_key_head, config::signing_key_tail}) {
    const std::size_t piece_length = std::strlen(piece);
    std::memcpy(key + key_length, piece, piece_length);
    key_length += piece_length;
  }
  std::uint8_t digest[HmacSha1::digest_size];
  {
    HmacSha1 hmac;
    hmac.compute(text.data(), text.size(), key, key_length, digest);
  }
  common::secure_wipe(key, sizeof key);
  // 20 digest bytes make 4 * ((20 + 2) / 3) = 28 characters; a differing size stops the build
  // before the encoder could overrun the array.
  static_assert(base64_encoded_size(HmacSha1::digest_size) == url_signature_size);
  UrlSignature signature;
  base64_encode_to(digest, sizeof digest, signature.data());
  return signature;
}

}  // namespace signing
