// The URL signature: base64 of the HMAC-SHA1 of a text under the configured signing key.
#pragma once

#include <string>
#include <string_view>

namespace signing {

std::string url_sign(std::string_view text);

}  // namespace signing
