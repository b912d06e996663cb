#include "signing/password_digest.h"

#include "config/configuration.h"
#include "signing/base64.h"

namespace signing {

std::string password_digest(std::string_view password) {
  return base64_encode_after(config::password_salt, password.data(), password.size());
}

}  // namespace signing
