// The stored form of a password: the salt, then base64 of the password's bytes.
#pragma once

#include <string>
#include <string_view>

namespace signing {

std::string password_digest(std::string_view password);

}  // namespace signing
