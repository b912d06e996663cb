// The URL signature: base64 of the HMAC-SHA1 of a text under the configured signing key.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace signing {

// Always 28 characters: the base64 text of a 20-byte digest.
inline constexpr std::size_t url_signature_size = 28;
using UrlSignature = std::array<char, url_signature_size>;

UrlSignature url_sign(std::string_view text);

}  // namespace signing
