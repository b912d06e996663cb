// The application's fixed values, supplied by the build from the JSON file named by ADDON_CONFIG.
// Texts that must never appear in plain form in the module are only reachable through scrambled_text.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace config {

inline constexpr std::size_t payload_scramble_table_size = 255;

extern const char signing_key_head[8];  // 7 characters and a terminator
extern const char signing_key_tail[8];
extern const char password_salt[4];     // 3 uppercase letters and a terminator
extern const char time_prefix[4];
extern const std::uint32_t time_offset;
extern const std::uint8_t payload_scramble_table[payload_scramble_table_size];

// A text XORed byte-wise with the configuration's one-byte key, followed by one marker byte equal to the key.
struct ScrambledText {
  const std::uint8_t* bytes;  // length + 1 bytes
  std::size_t length;
};

extern const ScrambledText token_prefix;
extern const ScrambledText builtin_password_prefix;
extern const ScrambledText builtin_password_core;

}  // namespace config
