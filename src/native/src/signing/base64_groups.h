// The bulk of base64 encoding, groups of three bytes into four characters, one implementation per instruction
// set. Each encodes a prefix of the data made of whole groups, as long as it likes, and says how many bytes
// that was; base64_encode_to writes the rest and the padding. Every step reads its bytes before it writes its
// characters, so that a text at the very end of the output room is encoded in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace signing::base64_groups {

using Function = std::size_t (*)(const std::uint8_t* bytes, std::size_t length, char* out);

// Plain C++, for every processor: twelve bytes at a time.
std::size_t portable(const std::uint8_t* bytes, std::size_t length, char* out);

// SSSE3, twelve bytes per 16-byte register; only for a processor that has it (platform::cpu_has_ssse3).
std::size_t ssse3(const std::uint8_t* bytes, std::size_t length, char* out);

// The fastest of the two that this processor runs, chosen once.
Function fastest();

// The 64 characters, in the order of their values.
inline constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace signing::base64_groups
