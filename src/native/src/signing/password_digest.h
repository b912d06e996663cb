// The stored form of a password: the salt, then base64 of the password's bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace signing {

std::size_t password_digest_size(std::size_t password_length);

// Writes the password_digest_size(password.size()) bytes of the digest to `out`. The password may lie at the
// very end of that room (its last byte the digest's last), and is then turned into its digest in place:
// every group of its bytes is read before the encoding reaches it.
void write_password_digest(std::string_view password, char* out);

}  // namespace signing
