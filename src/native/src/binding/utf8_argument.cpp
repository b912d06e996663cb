#include "binding/utf8_argument.h"

#include "binding/failures.h"
#include "common/secure_wipe.h"

namespace binding {

std::size_t utf16_units(const Napi::Value& value) {
  std::size_t units = 0;
  if (napi_get_value_string_utf16(value.Env(), value, nullptr, 0, &units) != napi_ok) {
    throw_host_failure(value.Env());
  }
  return units;
}

std::size_t utf8_length(const Napi::Value& value) {
  std::size_t length = 0;
  if (napi_get_value_string_utf8(value.Env(), value, nullptr, 0, &length) != napi_ok) {
    throw_host_failure(value.Env());
  }
  return length;
}

void copy_utf8(const Napi::Value& value, char* out, std::size_t length) {
  // The size given to the host counts the terminator too; passing only `length` would cut off the
  // end of the text.
  if (napi_get_value_string_utf8(value.Env(), value, out, length + 1, nullptr) != napi_ok) {
    throw_host_failure(value.Env());
  }
}

std::size_t copy_utf8_within(const Napi::Value& value, char* out, std::size_t room) {
  std::size_t copied = 0;
  if (napi_get_value_string_utf8(value.Env(), value, out, room + 1, &copied) != napi_ok) {
    throw_host_failure(value.Env());
  }
  return copied;
}

Utf8Argument::Utf8Argument(const Napi::Value& value, std::size_t units) {
  char* room = room_;
  std::size_t room_bytes = room_size;
  if (!fits_room(units)) {
    if (units > most_units_read_once) {
      const std::size_t length = utf8_length(value);
      long_text_.reset(new char[length + 1]);
      copy_utf8(value, long_text_.get(), length);
      text_ = std::string_view(long_text_.get(), length);
      return;
    }
    // 342 units, the first count too long for room_, ask for 3 * 342 + 1 = 1027 bytes.
    room_bytes = 3 * units + 1;
    long_text_.reset(new char[room_bytes]);
    room = long_text_.get();
  }
  std::size_t length = 0;
  if (napi_get_value_string_utf8(value.Env(), value, room, room_bytes, &length) != napi_ok) {
    throw_host_failure(value.Env());
  }
  text_ = std::string_view(room, length);
}

Utf8Argument::~Utf8Argument() {
  if (text_.data() == room_) common::secure_wipe(room_, text_.size());
}

}  // namespace binding
