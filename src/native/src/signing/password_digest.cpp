/*
 * Writes the salt and the password's base64 back to back, without a terminating zero.
 */
#include "signing/password_digest.h"

#include <cstring>

#include "config/configuration.h"
#include "signing/base64.h"

namespace signing {

namespace {
constexpr std::size_t salt_length = sizeof config::password_salt - 1;
}  // namespace

std::size_t password_digest_size(std::size_t password_length) {
  return salt_length + base64_encoded_size(password_length);
}

void write_password_digest(std::string_view password, char* out) {
  // This cannot overwrite a password at the room's end: 3 bytes encode to 4, so it starts at
  // salt_length + 1.
  std::memcpy(out, config::password_salt, salt_length);
  base64_encode_to(password.data(), password.size(), out + salt_length);
}

}  // namespace signing
