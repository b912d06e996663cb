#include "signing/styled_json.h"

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace signing {

namespace {

// The two passes share one layout: the first only counts what the second writes.
struct Counter {
  std::size_t size = 0;
  void put(char) { ++size; }
  void put(std::string_view text) { size += text.size(); }
};

struct Writer {
  char* out;
  void put(char c) { *out++ = c; }
  void put(std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    out += text.size();
  }
};

template <typename Sink>
void put_quoted(Sink& sink, const char* begin, const char* end) {
  static constexpr char hex[] = "0123456789ABCDEF";
  sink.put('"');
  const char* plain = begin;  // start of the run of bytes that are written as they are
  for (const char* p = begin; p != end; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;  // UTF-8 passes through unchanged
    sink.put(std::string_view(plain, static_cast<std::size_t>(p - plain)));
    plain = p + 1;
    switch (byte) {
      case '"': sink.put("\\\""); break;
      case '\\': sink.put("\\\\"); break;
      case '\b': sink.put("\\b"); break;
      case '\f': sink.put("\\f"); break;
      case '\n': sink.put("\\n"); break;
      case '\r': sink.put("\\r"); break;
      case '\t': sink.put("\\t"); break;
      default: {
        // A zero byte is written as an escape too, so the rest of the text is kept rather than cut.
        const char escape[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15]};
        sink.put(std::string_view(escape, sizeof escape));
      }
    }
  }
  sink.put(std::string_view(plain, static_cast<std::size_t>(end - plain)));
  sink.put('"');
}

template <typename Sink>
void put_value(Sink& sink, std::string_view key, const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      value.getString(&begin, &end);
      put_quoted(sink, begin, end);
      break;
    }
    case Json::intValue: {
      char digits[24];
      const auto written = std::to_chars(digits, digits + sizeof digits, value.asInt64());
      sink.put(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
      break;
    }
    case Json::booleanValue: sink.put(value.asBool() ? "true" : "false"); break;
    default:
      throw std::invalid_argument("styled JSON: member \"" + std::string(key) + "\" is not a string, integer or boolean");
  }
}

template <typename Sink>
void put_object(Sink& sink, const Json::Value& object) {
  if (!object.isObject()) throw std::invalid_argument("styled JSON: the value to write is not an object");
  if (object.empty()) {
    sink.put("{}\n");
    return;
  }
  // jsoncpp keeps an object's members ordered by memcmp of their names, which is ascending byte order.
  sink.put("{\n");
  std::size_t members_left = object.size();
  const Json::Value::const_iterator members_end = object.end();
  for (auto member = object.begin(); member != members_end; ++member) {
    const char* key_end = nullptr;
    const char* key = member.memberName(&key_end);
    sink.put("   ");
    put_quoted(sink, key, key_end);
    sink.put(" : ");
    put_value(sink, std::string_view(key, static_cast<std::size_t>(key_end - key)), *member);
    sink.put(--members_left > 0 ? ",\n" : "\n");
  }
  sink.put("}\n");
}

}  // namespace

std::size_t styled_json_size(const Json::Value& object) {
  Counter counter;
  put_object(counter, object);
  return counter.size;
}

void write_styled_json_to(const Json::Value& object, char* out) {
  Writer writer{out};
  put_object(writer, object);
}

std::string write_styled_json(const Json::Value& object) {
  std::string text(styled_json_size(object), '\0');
  write_styled_json_to(object, text.data());
  return text;
}

}  // namespace signing
