#include "binding/arguments.h"

#include "binding/failures.h"
#include "binding/utf8_argument.h"

namespace binding {

void accept_call(const CallArguments& info, std::size_t count, std::initializer_list<std::size_t> string_arguments) {
  if (info.count() != count) throw WrongCall(common::failure_code::wrong_argument_count, "Wrong number of arguments");
  for (std::size_t index : string_arguments) {
    if (!info[index].IsString()) throw WrongCall(common::failure_code::wrong_arguments, "Wrong arguments");
  }
}

std::string read_utf8(const Napi::Value& value) {
  return value.As<Napi::String>().Utf8Value();
}

void append_secret_utf8(const Napi::Value& value, common::SecretText& secret) {
  const std::size_t length = utf8_length(value);
  copy_utf8(value, secret.extend(length), length);
}

// Plain Node-API calls rather than the wrapper's, so that a refusal becomes the module's coded error.
bool read_bool(const Napi::Value& value) {
  bool result = false;
  if (napi_get_value_bool(value.Env(), value, &result) != napi_ok) throw_host_failure(value.Env());
  return result;
}

std::int32_t read_int32(const Napi::Value& value) {
  std::int32_t result = 0;
  if (napi_get_value_int32(value.Env(), value, &result) != napi_ok) throw_host_failure(value.Env());
  return result;
}

// Both queries, in this order, as callers have always seen them fail: the typed-array query refuses what is no
// typed array at all (a string, an ArrayBuffer, a DataView), and the buffer query then gives the bytes' address
// and length in bytes. The typed-array details are not used beyond that refusal.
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

}  // namespace binding
