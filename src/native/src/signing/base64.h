// Base64 text (standard alphabet, "=" padding, one unbroken line) of a run of bytes.
#pragma once

#include <cstddef>

namespace signing {

// 4 characters for every started group of 3 bytes.
constexpr std::size_t base64_encoded_size(std::size_t length) { return (length + 2) / 3 * 4; }

// Writes exactly base64_encoded_size(length) characters to `out`, for results of known size made in place.
// A zero byte is data like any other; `data` is not read when `length` is 0.
void base64_encode_to(const void* data, std::size_t length, char* out);

}  // namespace signing
