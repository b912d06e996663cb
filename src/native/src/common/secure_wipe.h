// Zeroing memory that held a secret, once nothing reads it again. The one wipe of the module.
#pragma once

#include <cstddef>
#include <cstring>

namespace common {

// The empty assembly statement claims to read the memory, so the compiler cannot drop the zeroing as a dead
// store, while memset still zeroes a word at a time rather than a byte.
inline void secure_wipe(void* data, std::size_t length) {
  std::memset(data, 0, length);
  __asm__ __volatile__("" : : "r"(data) : "memory");
}

}  // namespace common
