// base64_encode_to against OpenSSL's EVP_EncodeBlock (standard alphabet, "=" padding, no line breaks).
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "signing/base64.h"

namespace {

std::string encode(const std::uint8_t* data, std::size_t size) {
  std::string text(signing::base64_encoded_size(size), '\0');
  signing::base64_encode_to(data, size, text.data());
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Four characters for each started group of three bytes, plus the zero byte that EVP_EncodeBlock
  // appends: 4 input bytes need 4 * (6 / 3) + 1 = 9.
  std::vector<unsigned char> oracle(4 * ((size + 2) / 3) + 1);
  const int length = EVP_EncodeBlock(oracle.data(), data, static_cast<int>(size));
  // The returned length leaves out that zero byte, so the sizes compare too.
  const std::string expected(reinterpret_cast<const char*>(oracle.data()), static_cast<std::size_t>(length));
  const std::string got = encode(data, size);
  if (got != expected) {
    std::fprintf(stderr, "base64 of %zu bytes: got '%s', OpenSSL '%s'\n", size, got.c_str(), expected.c_str());
    // Ending the process is what makes the fuzzer keep this input as a failure.
    std::abort();
  }
  return 0;
}
