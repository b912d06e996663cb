#include "binding/utf8_argument.h"

#include "binding/failures.h"
#include "signing/secure_wipe.h"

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
  if (napi_get_value_string_utf8(value.Env(), value, out, length + 1, nullptr) != napi_ok) {
    throw_host_failure(value.Env());
  }
}

Utf8Argument::Utf8Argument(const Napi::Value& value, std::size_t units) {
  if (fits_room(units)) {
    std::size_t length = 0;
    if (napi_get_value_string_utf8(value.Env(), value, room_, room_size, &length) != napi_ok) {
      throw_host_failure(value.Env());
    }
    text_ = std::string_view(room_, length);
    return;
  }
  const std::size_t length = utf8_length(value);
  long_text_.resize(length);
  copy_utf8(value, long_text_.data(), length);
  text_ = long_text_;
}

Utf8Argument::~Utf8Argument() {
  if (text_.data() == room_) signing::secure_wipe(room_, text_.size());
}

}  // namespace binding
