#include "signing/styled_json.h"

#include <stdexcept>
#include <string_view>

namespace signing {

namespace {

void append_quoted(std::string& out, const char* begin, const char* end) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out += '"';
  for (const char* p = begin; p != end; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // A zero byte is written as an escape too, so the rest of the text is kept rather than cut.
        if (byte < 0x20) {
          out += "\\u00";
          out += hex[byte >> 4];
          out += hex[byte & 15];
        } else {
          out += static_cast<char>(byte);  // UTF-8 passes through unchanged
        }
    }
  }
  out += '"';
}

void append_value(std::string& out, std::string_view key, const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      value.getString(&begin, &end);
      append_quoted(out, begin, end);
      break;
    }
    case Json::intValue: out += std::to_string(value.asInt64()); break;
    case Json::booleanValue: out += value.asBool() ? "true" : "false"; break;
    default:
      throw std::invalid_argument("styled JSON: member \"" + std::string(key) + "\" is not a string, integer or boolean");
  }
}

}  // namespace

std::string write_styled_json(const Json::Value& object) {
  if (!object.isObject()) throw std::invalid_argument("styled JSON: the value to write is not an object");

  if (object.empty()) return "{}\n";

  // Room for the usual case up front: the members as they are, with their quotes and separators.
  std::size_t estimate = 4;
  const Json::Value::const_iterator members_end = object.end();
  for (auto member = object.begin(); member != members_end; ++member) {
    const char* name_end = nullptr;
    const char* name = member.memberName(&name_end);
    estimate += static_cast<std::size_t>(name_end - name) + 12;
    const char* begin = nullptr;
    const char* end = nullptr;
    if (member->getString(&begin, &end)) estimate += static_cast<std::size_t>(end - begin);
  }
  std::string out;
  out.reserve(estimate);

  // jsoncpp keeps an object's members ordered by memcmp of their names, which is ascending byte order.
  out += "{\n";
  std::size_t members_left = object.size();
  for (auto member = object.begin(); member != members_end; ++member) {
    const char* key_end = nullptr;
    const char* key = member.memberName(&key_end);
    out += "   ";
    append_quoted(out, key, key_end);
    out += " : ";
    append_value(out, std::string_view(key, static_cast<std::size_t>(key_end - key)), *member);
    out += --members_left > 0 ? ",\n" : "\n";
  }
  out += "}\n";
  return out;
}

}  // namespace signing
