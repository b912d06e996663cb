#include "signing/styled_json.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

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

void append_value(std::string& out, const std::string& key, const Json::Value& value) {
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
      throw std::invalid_argument("styled JSON: member \"" + key + "\" is not a string, integer or boolean");
  }
}

}  // namespace

std::string write_styled_json(const Json::Value& object) {
  if (!object.isObject()) throw std::invalid_argument("styled JSON: the value to write is not an object");

  std::vector<std::string> keys = object.getMemberNames();
  std::sort(keys.begin(), keys.end());  // byte order: char_traits<char> compares as unsigned char
  if (keys.empty()) return "{}\n";

  std::string out = "{\n";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    out += "   ";
    append_quoted(out, keys[i].data(), keys[i].data() + keys[i].size());
    out += " : ";
    append_value(out, keys[i], object[keys[i]]);
    out += i + 1 < keys.size() ? ",\n" : "\n";
  }
  out += "}\n";
  return out;
}

}  // namespace signing
