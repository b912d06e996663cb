// What carries a secret in the module, and who wipes it:
//   the passwords of u and e, the built-in password and the callback's answer  SecretText (below)
//   the built-in password texts and the token prefix    config's scrambled cells, wiped at unload
//   the signing key, joined for each signature           url_signer's stack room, wiped after use
//   HMAC-SHA1 and SHA-1 state (key blocks, pads)         wiped when a digest is finished
//   pwd's password                                       Utf8Argument's room, or the digest's own block
//   the ZipCrypto keys that the read-ahead copies        PieceReadAhead's slots, wiped when it ends
// Everything here wipes with common::secure_wipe.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "common/secure_wipe.h"

namespace common {

// Text that is a secret or part of one: held in one heap block that is wiped whenever it is given up, on
// growing as at the end. Always followed by a zero byte, for the C interfaces that take a password.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) { append(text); }
  ~SecretText() { release(); }
  SecretText(SecretText&& other) noexcept
      : block_(std::move(other.block_)), size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  SecretText& operator=(SecretText&& other) noexcept {
    if (this != &other) {
      release();
      block_ = std::move(other.block_);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  void append(std::string_view text) { std::memcpy(extend(text.size()), text.data(), text.size()); }

  // Room for `length` more bytes at the end, for the caller to write, with a terminator slot behind them.
  char* extend(std::size_t length) {
    if (size_ + length + 1 > capacity_) grow(size_ + length + 1);
    char* room = block_.get() + size_;
    size_ += length;
    block_[size_] = '\0';
    return room;
  }

  std::string_view view() const { return {c_str(), size_}; }
  const char* c_str() const { return block_ ? block_.get() : ""; }

 private:
  void grow(std::size_t least) {
    const std::size_t capacity = least > 2 * capacity_ ? least : 2 * capacity_;
    std::unique_ptr<char[]> block(new char[capacity]);
    if (size_ > 0) std::memcpy(block.get(), block_.get(), size_);
    release_block();
    block_ = std::move(block);
    capacity_ = capacity;
  }
  void release_block() {
    if (block_) secure_wipe(block_.get(), capacity_);
    block_.reset();
  }
  void release() {
    release_block();
    size_ = 0;
    capacity_ = 0;
  }

  std::unique_ptr<char[]> block_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace common
