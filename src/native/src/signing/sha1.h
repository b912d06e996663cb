// SHA-1 (FIPS 180-4): one digest at a time, no heap use, no input limit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "signing/sha1_compression.h"

namespace signing {

class Sha1 {
 public:
  static constexpr std::size_t digest_size = 20;
  static constexpr std::size_t block_size = 64;

  // Which compression runs: the fastest this processor has, or the plain C++ one (the tests compare them).
  enum class Compression { fastest, portable };

  explicit Sha1(Compression compression = Compression::fastest);
  // Wipes every field, so no chaining state, block or digest of the last hash is left behind.
  ~Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;

  void start();
  void feed(const void* data, std::size_t length);
  // Writes the digest, then wipes the working state; start() again before hashing anything else.
  void finish();
  // Copies the 20 digest bytes of the last finish(); does nothing when `destination` is null.
  void copy_digest(std::uint8_t* destination) const;

 private:
  sha1_compression::Function compress_blocks_;
  std::uint32_t state_[5];
  std::uint32_t count_low_;   // message length in bits, modulo 2^64
  std::uint32_t count_high_;
  std::uint8_t buffer_[block_size];
  std::uint8_t digest_[digest_size];
  std::uint32_t work_[16];
};

}  // namespace signing
