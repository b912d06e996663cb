#include "binding/failures.h"

namespace binding {
namespace {

using ErrorMaker = napi_status (*)(napi_env, napi_value code, napi_value message, napi_value* result);

// Plain Node-API calls whose refusals are not turned into exceptions: the host refuses to make or throw a
// script value only while it ends the environment, and then the call just ends.
void raise(napi_env env, ErrorMaker make, const char* message) noexcept {
  napi_value text = nullptr;
  napi_value error = nullptr;
  if (napi_create_string_utf8(env, message, NAPI_AUTO_LENGTH, &text) == napi_ok &&
      make(env, nullptr, text, &error) == napi_ok) {
    napi_throw(env, error);
  }
}

Napi::Value null_result(napi_env env) noexcept {
  napi_value null = nullptr;
  napi_get_null(env, &null);
  return Napi::Value(env, null);
}

}  // namespace

Napi::Value raise_wrong_call(Napi::Env env, const char* message) noexcept {
  return detail::raise_type_error(env, message);
}

Napi::Error host_failure(napi_env env) { return Napi::Error::New(env); }

void throw_host_failure(napi_env env) { throw host_failure(env); }

namespace detail {

Napi::Value raise_error(Napi::Env env, const char* message) noexcept {
  raise(env, napi_create_error, message);
  return null_result(env);
}

Napi::Value raise_type_error(Napi::Env env, const char* message) noexcept {
  raise(env, napi_create_type_error, message);
  return null_result(env);
}

Napi::Value throw_into_script(const Napi::Error& error) noexcept {
  const napi_env env = error.Env();
  try {
    Napi::HandleScope scope(env);
    const napi_value value = error.Value();  // the thrown value itself, also when it is no object
    if (value != nullptr) napi_throw(env, value);
  } catch (const Napi::Error&) {
    // Only an environment that is going away refuses to give the value back.
  }
  return Napi::Value();
}

}  // namespace detail
}  // namespace binding
