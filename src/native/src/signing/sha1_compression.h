// The SHA-1 compression function (FIPS 180-4, 6.1.2), one implementation per instruction set. Each takes
// whole blocks straight from the caller's data and converts each block into the 16-word work area as
// big-endian words before compressing it from there; the data itself is never written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace signing::sha1_compression {

using Function = void (*)(std::uint32_t state[5], std::uint32_t work[16], const std::uint8_t* blocks,
                          std::size_t block_count);

// Plain C++, for every processor.
void portable(std::uint32_t state[5], std::uint32_t work[16], const std::uint8_t* blocks, std::size_t block_count);

// The SHA extensions; only for a processor that has them (platform::cpu_has_sha_extensions).
void sha_extensions(std::uint32_t state[5], std::uint32_t work[16], const std::uint8_t* blocks,
                    std::size_t block_count);

// The fastest of the two that this processor runs, chosen once.
Function fastest();

}  // namespace signing::sha1_compression
