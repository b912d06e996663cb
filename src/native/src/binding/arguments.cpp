#include "binding/arguments.h"

#include <stdexcept>

#include "binding/failures.h"

namespace binding {
namespace {

// The host's longest string (v8's String::kMaxLength, which a script reads as
// buffer.constants.MAX_STRING_LENGTH): 2^28 - 16 characters in 32-bit and 2^29 - 24 in 64-bit builds of
// Node.js 20 and 22. Node-API has no query for it, and a refused string only says "Unknown failure".
constexpr std::size_t longest_host_string =
    sizeof(void*) == 4 ? (std::size_t{1} << 28) - 16 : (std::size_t{1} << 29) - 24;

bool is_ascii(std::string_view text) {
  unsigned char high_bits = 0;
  for (const char c : text) high_bits |= static_cast<unsigned char>(c);
  return high_bits < 0x80;
}

// The UTF-16 length of the host's string made from these bytes: a four-byte sequence gives two units, and
// each ill-formed part (the longest start of a well-formed sequence, at least one byte) one U+FFFD.
std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t trail = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    std::size_t taken = 1;
    while (taken <= trail && i + taken < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[i + taken]);
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
      ++taken;
    }
    units += (trail == 3 && taken == 4) ? 2 : 1;
    i += taken;
  }
  return units;
}

}  // namespace

bool accept_call(const CallArguments& info, std::size_t count,
                 std::initializer_list<std::size_t> string_arguments) {
  if (info.count() != count) {
    raise_wrong_call(info.env(), "Wrong number of arguments");
    return false;
  }
  for (std::size_t index : string_arguments) {
    if (!info[index].IsString()) {
      raise_wrong_call(info.env(), "Wrong arguments");
      return false;
    }
  }
  return true;
}

std::string read_utf8(const Napi::Value& value) {
  return value.As<Napi::String>().Utf8Value();
}

bool read_bool(const Napi::Value& value) {
  return value.As<Napi::Boolean>().Value();
}

std::int32_t read_int32(const Napi::Value& value) {
  return value.As<Napi::Number>().Int32Value();
}

ByteView read_byte_buffer(const Napi::Value& value) {
  napi_env env = value.Env();
  napi_typedarray_type type;
  std::size_t element_count = 0;
  void* elements = nullptr;
  if (napi_get_typedarray_info(env, value, &type, &element_count, &elements, nullptr, nullptr) != napi_ok) {
    throw_host_failure(env);
  }
  void* data = nullptr;
  std::size_t length = 0;
  if (napi_get_buffer_info(env, value, &data, &length) != napi_ok) {
    throw_host_failure(env);
  }
  return {static_cast<const std::uint8_t*>(data), length};
}

namespace {

void check_result_length(std::string_view utf8) {
  // A string never has more characters than its UTF-8 bytes, so only a long text needs counting.
  if (utf8.size() > longest_host_string) {
    const std::size_t characters = utf16_length(utf8);
    if (characters > longest_host_string) {
      throw std::length_error("The result of " + std::to_string(utf8.size()) + " bytes would be a string of " +
                              std::to_string(characters) + " characters, more than the host's longest string of " +
                              std::to_string(longest_host_string) + " characters");
    }
  }
}

// ASCII reads the same as UTF-8 and as Latin-1; the host copies a Latin-1 text without decoding it.
Napi::String make_latin1_string(Napi::Env env, std::string_view ascii) {
  napi_value result = nullptr;
  if (napi_create_string_latin1(env, ascii.data(), ascii.size(), &result) != napi_ok) throw_host_failure(env);
  return Napi::String(env, result);
}

}  // namespace

Napi::String make_string(Napi::Env env, std::string_view utf8) {
  check_result_length(utf8);
  if (!is_ascii(utf8)) return Napi::String::New(env, utf8.data(), utf8.size());
  return make_latin1_string(env, utf8);
}

Napi::String make_ascii_string(Napi::Env env, std::string_view ascii) {
  check_result_length(ascii);
  return make_latin1_string(env, ascii);
}

}  // namespace binding
