// Base64 text (standard alphabet, "=" padding, one unbroken line) of a run of bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace signing {

// A zero byte is data like any other; `data` is not read when `length` is 0.
std::string base64_encode(const void* data, std::size_t length);

// `prefix` followed by the base64 text, made at its final size: the encoding is written in place behind it.
std::string base64_encode_after(std::string_view prefix, const void* data, std::size_t length);

}  // namespace signing
