// The signed request token that the application sends to its service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "signing/sized_text.h"

namespace signing {

// Each text is followed by a zero byte not counted in its size, as the binding's string conversion leaves
// it: the request object then refers to a text in place instead of copying it.
struct RequestFields {
  std::string_view url_text;  // signed into "urlsign"
  std::string_view userid;
  bool v_zelk;
  std::string_view token;
  std::int32_t fl;
  std::int32_t lc;
  std::string_view campaign;
};

// Writes the token into `out`. A token of more than `longest` bytes throws text::TextTooLong before its room,
// or that of a long request text, is asked for.
void build_request_token(const RequestFields& fields, SizedText& out, std::size_t longest);

}  // namespace signing
