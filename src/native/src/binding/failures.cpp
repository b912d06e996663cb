#include "binding/failures.h"

namespace binding {

Napi::Value raise_wrong_call(Napi::Env env, const char* message) { return detail::raise_type_error(env, message); }

Napi::Error host_failure(napi_env env) { return Napi::Error::New(env); }

void throw_host_failure(napi_env env) { throw host_failure(env); }

namespace detail {

Napi::Value raise_error(Napi::Env env, const char* message) {
  Napi::Error::New(env, message).ThrowAsJavaScriptException();
  return env.Null();
}

Napi::Value raise_type_error(Napi::Env env, const char* message) {
  Napi::TypeError::New(env, message).ThrowAsJavaScriptException();
  return env.Null();
}

Napi::Value throw_into_script(const Napi::Error& error) {
  error.ThrowAsJavaScriptException();
  return Napi::Value();
}

}  // namespace detail
}  // namespace binding
