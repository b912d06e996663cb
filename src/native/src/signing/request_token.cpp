#include "signing/request_token.h"

#include <cstdint>
#include <ctime>

#include <json/value.h>

#include "config/configuration.h"
#include "config/scrambled_text.h"
#include "signing/base64.h"
#include "signing/styled_json.h"
#include "signing/url_signer.h"

namespace signing {

namespace {

// time_prefix + base64 of the decimal text of (now + time_offset).
std::string make_time_token() {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr)) + config::time_offset;
  const std::string decimal = std::to_string(now);
  return base64_encode_after(config::time_prefix, decimal.data(), decimal.size());
}

}  // namespace

std::string build_request_token(const RequestFields& fields) {
  // Static names: jsoncpp then keeps the names in place instead of copying each one.
  Json::Value request(Json::objectValue);
  request[Json::StaticString("token")] = fields.token;
  request[Json::StaticString("userid")] = fields.userid;
  request[Json::StaticString("v_zelk")] = fields.v_zelk;
  request[Json::StaticString("fl")] = Json::Int64{fields.fl};
  request[Json::StaticString("lc")] = Json::Int64{fields.lc};
  request[Json::StaticString("campaign")] = fields.campaign;
  request[Json::StaticString("t")] = make_time_token();
  request[Json::StaticString("urlsign")] = url_sign(fields.url_text);

  const std::string text = write_styled_json(request);
  return base64_encode_after(config::token_prefix_text(), text.data(), text.size());
}

}  // namespace signing
