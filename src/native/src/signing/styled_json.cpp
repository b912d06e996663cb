#include "signing/styled_json.h"

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace signing {

namespace {

// Writes while the text fits in its room and counts every byte either way, so that a text that fits takes
// one pass and a longer one a second, into room of its size.
class BoundedWriter {
 public:
  BoundedWriter(char* out, std::size_t capacity) : out_(out), room_left_(capacity) {}

  void put(char c) { put(std::string_view(&c, 1)); }
  void put(std::string_view text) {
    size_ += text.size();
    if (text.size() > room_left_) {
      room_left_ = 0;  // nothing after a piece that did not fit
      return;
    }
    if (text.empty()) return;
    std::memcpy(out_, text.data(), text.size());
    out_ += text.size();
    room_left_ -= text.size();
  }
  std::size_t size() const { return size_; }

 private:
  char* out_;
  std::size_t room_left_;
  std::size_t size_ = 0;
};

void put_quoted(BoundedWriter& writer, const char* begin, const char* end) {
  static constexpr char hex[] = "0123456789ABCDEF";
  writer.put('"');
  const char* plain = begin;  // start of the run of bytes that are written as they are
  for (const char* p = begin; p != end; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;  // UTF-8 passes through unchanged
    writer.put(std::string_view(plain, static_cast<std::size_t>(p - plain)));
    plain = p + 1;
    switch (byte) {
      case '"': writer.put("\\\""); break;
      case '\\': writer.put("\\\\"); break;
      case '\b': writer.put("\\b"); break;
      case '\f': writer.put("\\f"); break;
      case '\n': writer.put("\\n"); break;
      case '\r': writer.put("\\r"); break;
      case '\t': writer.put("\\t"); break;
      default: {
        // A zero byte is written as an escape too, so the rest of the text is kept rather than cut.
        const char escape[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15]};
        writer.put(std::string_view(escape, sizeof escape));
      }
    }
  }
  writer.put(std::string_view(plain, static_cast<std::size_t>(end - plain)));
  writer.put('"');
}

void put_value(BoundedWriter& writer, std::string_view key, const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      value.getString(&begin, &end);
      put_quoted(writer, begin, end);
      break;
    }
    case Json::intValue: {
      char digits[24];
      const auto written = std::to_chars(digits, digits + sizeof digits, value.asInt64());
      writer.put(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
      break;
    }
    case Json::booleanValue: writer.put(value.asBool() ? "true" : "false"); break;
    default:
      throw std::invalid_argument("styled JSON: member \"" + std::string(key) + "\" is not a string, integer or boolean");
  }
}

void put_object(BoundedWriter& writer, const Json::Value& object) {
  if (!object.isObject()) throw std::invalid_argument("styled JSON: the value to write is not an object");
  if (object.empty()) {
    writer.put("{}\n");
    return;
  }
  // jsoncpp keeps an object's members ordered by memcmp of their names, which is ascending byte order.
  writer.put("{\n");
  std::size_t members_left = object.size();
  const Json::Value::const_iterator members_end = object.end();
  for (auto member = object.begin(); member != members_end; ++member) {
    const char* key_end = nullptr;
    const char* key = member.memberName(&key_end);
    writer.put("   ");
    put_quoted(writer, key, key_end);
    writer.put(" : ");
    put_value(writer, std::string_view(key, static_cast<std::size_t>(key_end - key)), *member);
    writer.put(--members_left > 0 ? ",\n" : "\n");
  }
  writer.put("}\n");
}

}  // namespace

std::size_t write_styled_json_within(const Json::Value& object, char* out, std::size_t capacity) {
  BoundedWriter writer(out, capacity);
  put_object(writer, object);
  return writer.size();
}

}  // namespace signing
