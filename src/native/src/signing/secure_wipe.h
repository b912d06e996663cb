// Zeroing key material and hash state that is not read again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace signing {

// Stores through volatile, so that the compiler cannot drop the wipe as a dead store.
inline void secure_wipe(void* data, std::size_t length) {
  volatile auto* bytes = static_cast<volatile std::uint8_t*>(data);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = 0;
}

}  // namespace signing
