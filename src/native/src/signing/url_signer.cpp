#include "signing/url_signer.h"

#include <cstdint>

#include "config/configuration.h"
#include "signing/base64.h"
#include "signing/hmac_sha1.h"

std::string url_sign(std::string_view text) {
  // The key pieces end at their terminators, so the joined text is the key up to its first zero byte.
  const std::string key = std::string(config::signing_key_head) + config::signing_key_tail;
  HmacSha1 hmac;
  std::uint8_t digest[HmacSha1::digest_size];
  hmac.compute(text.data(), text.size(), key.data(), key.size(), digest);
  return base64_encode(digest, sizeof digest);
}
