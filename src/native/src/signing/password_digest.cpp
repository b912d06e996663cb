#include "signing/password_digest.h"

#include "config/configuration.h"
#include "signing/base64.h"

namespace signing {

std::string password_digest(std::string_view password) {
  return config::password_salt + base64_encode(password.data(), password.size());
}

}  // namespace signing
