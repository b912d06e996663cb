// HmacSha1::compute against OpenSSL's HMAC with EVP_sha1. The first input byte (times 2, so keys reach past
// two blocks) is the key length, the key follows, the text is the rest. One engine is reused across runs,
// so state left over from an earlier digest shows too.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "signing/hmac_sha1.h"

namespace {

using signing::HmacSha1;

void compute(HmacSha1& engine, const std::uint8_t* text, std::size_t text_length, const std::uint8_t* key,
             std::size_t key_length, std::uint8_t* digest) {
  engine.compute(text, text_length, key, key_length, digest);
}

HmacSha1 reused_engine;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t key_length = std::min<std::size_t>(2u * data[0], size - 1);
  const std::uint8_t* key = data + 1;
  const std::uint8_t* text = key + key_length;
  const std::size_t text_length = size - 1 - key_length;

  unsigned char expected[EVP_MAX_MD_SIZE];
  unsigned int expected_length = 0;
  // OpenSSL wants a non-null key pointer even for the empty key.
  static const std::uint8_t no_key = 0;
  if (HMAC(EVP_sha1(), key_length > 0 ? key : &no_key, static_cast<int>(key_length), text, text_length, expected,
           &expected_length) == nullptr ||
      expected_length != HmacSha1::digest_size) {
    std::abort();
  }
  HmacSha1 fresh_engine;
  std::uint8_t fresh[HmacSha1::digest_size];
  std::uint8_t reused[HmacSha1::digest_size];
  compute(fresh_engine, text, text_length, key, key_length, fresh);
  compute(reused_engine, text, text_length, key, key_length, reused);
  if (std::memcmp(fresh, expected, sizeof fresh) != 0 || std::memcmp(reused, expected, sizeof reused) != 0) {
    std::abort();
  }
  return 0;
}
