// Zeroing key material and hash state that is not read again.
#pragma once

#include <cstddef>
#include <cstring>

namespace signing {

// The empty assembly statement claims to read the memory, so the compiler cannot drop the zeroing as a dead
// store, while memset still zeroes a word at a time rather than a byte.
inline void secure_wipe(void* data, std::size_t length) {
  std::memset(data, 0, length);
  __asm__ __volatile__("" : : "r"(data) : "memory");
}

}  // namespace signing
