#include "signing/request_token.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>

#include <json/value.h>

#include "config/configuration.h"
#include "config/scrambled_text.h"
#include "signing/base64.h"
#include "signing/styled_json.h"
#include "signing/url_signer.h"
#include "text/text_too_long.h"

namespace signing {

namespace {

constexpr std::size_t time_prefix_length = sizeof config::time_prefix - 1;

// time_prefix + base64 of the decimal text of (now + time_offset), and a terminator.
struct TimeToken {
  char text[time_prefix_length + base64_encoded_size(20) + 1];  // 20 digits hold any 64-bit value
};

TimeToken make_time_token() {
  // The same whole seconds as std::time, which the 32-bit Windows runtime answers only after reading the
  // time zone, a hundred times slower.
  const std::int64_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::int64_t now = seconds + config::time_offset;
  char decimal[20];
  const auto written = std::to_chars(decimal, decimal + sizeof decimal, now);
  const auto digits = static_cast<std::size_t>(written.ptr - decimal);
  TimeToken token;
  std::memcpy(token.text, config::time_prefix, time_prefix_length);
  base64_encode_to(decimal, digits, token.text + time_prefix_length);
  token.text[time_prefix_length + base64_encoded_size(digits)] = '\0';
  return token;
}

// jsoncpp keeps a static string where it is instead of copying it, but reads it only up to its first zero
// byte; so a text with a zero byte inside is copied.
Json::Value text_value(std::string_view text) {
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) {
    return Json::Value(text.data(), text.data() + text.size());
  }
  return Json::Value(Json::StaticString(text.data()));
}

std::size_t token_size(std::size_t request_text_size) {
  return config::token_prefix_text().size() + base64_encoded_size(request_text_size);
}

// Written once into the text's own room when it fits, as it does for the usual request. The first writing
// measures a longer text, so that a token past `longest` bytes throws before the text's room is asked for.
void write_request_text(const Json::Value& request, SizedText& request_text, std::size_t longest) {
  const std::size_t size =
      write_styled_json_within(request, request_text.make_room(SizedText::room_size), SizedText::room_size);
  const std::size_t token = token_size(size);
  if (token > longest) throw text::TextTooLong(token, token, longest);
  if (size <= SizedText::room_size) {
    request_text.shorten(size);
  } else {
    write_styled_json_within(request, request_text.make_room(size), size);
  }
}

}  // namespace

void build_request_token(const RequestFields& fields, SizedText& out, std::size_t longest) {
  // The object refers to these two in place, so they outlive it.
  TimeToken time_token;
  char url_signature[url_signature_size + 1];

  // Static names: jsoncpp then keeps the names in place instead of copying each one.
  Json::Value request(Json::objectValue);
  request[Json::StaticString("token")] = text_value(fields.token);
  request[Json::StaticString("userid")] = text_value(fields.userid);
  request[Json::StaticString("v_zelk")] = fields.v_zelk;
  request[Json::StaticString("fl")] = Json::Int64{fields.fl};
  request[Json::StaticString("lc")] = Json::Int64{fields.lc};
  request[Json::StaticString("campaign")] = text_value(fields.campaign);
  time_token = make_time_token();
  request[Json::StaticString("t")] = Json::StaticString(time_token.text);
  const UrlSignature signature = url_sign(fields.url_text);
  std::memcpy(url_signature, signature.data(), url_signature_size);
  url_signature[url_signature_size] = '\0';
  request[Json::StaticString("urlsign")] = Json::StaticString(url_signature);

  SizedText request_text;
  write_request_text(request, request_text, longest);
  const std::string_view prefix = config::token_prefix_text();
  const std::string_view written = request_text.view();
  char* token = out.make_room(token_size(written.size()));
  prefix.copy(token, prefix.size());
  base64_encode_to(written.data(), written.size(), token + prefix.size());
}

}  // namespace signing
