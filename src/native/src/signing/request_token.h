// The signed request token that the application sends to its service.
#pragma once

#include <cstdint>
#include <string>

namespace signing {

struct RequestFields {
  std::string url_text;  // signed into "urlsign"
  std::string userid;
  bool v_zelk;
  std::string token;
  std::int32_t fl;
  std::int32_t lc;
  std::string campaign;
};

std::string build_request_token(const RequestFields& fields);

}  // namespace signing
