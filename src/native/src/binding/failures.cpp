#include "binding/failures.h"

namespace binding {
namespace {

using ErrorMaker = napi_status (*)(napi_env, napi_value code, napi_value message, napi_value* result);

// Plain Node-API calls whose refusals are not turned into exceptions: the host refuses to make or throw a
// script value only while it ends the environment, and then the call just ends.
void raise(napi_env env, ErrorMaker make, const char* code, const char* message) noexcept {
  napi_value code_text = nullptr;
  napi_value text = nullptr;
  napi_value error = nullptr;
  if (napi_create_string_utf8(env, code, NAPI_AUTO_LENGTH, &code_text) == napi_ok &&
      napi_create_string_utf8(env, message, NAPI_AUTO_LENGTH, &text) == napi_ok &&
      make(env, code_text, text, &error) == napi_ok) {
    napi_throw(env, error);
  }
}

const char* host_failure_code(napi_status status) noexcept {
  namespace code = common::failure_code;
  if (status == napi_object_expected || status == napi_string_expected || status == napi_number_expected ||
      status == napi_boolean_expected) {
    return code::wrong_value_type;
  }
  return status == napi_invalid_arg ? code::invalid_argument : code::host_call_failed;
}

Napi::Value null_result(napi_env env) noexcept {
  napi_value null = nullptr;
  napi_get_null(env, &null);
  return Napi::Value(env, null);
}

}  // namespace

Napi::Value raise_wrong_call(Napi::Env env, const char* code, const char* message) noexcept {
  return detail::raise_type_error(env, code, message);
}

void raise_host_failure(napi_env env) noexcept {
  // Copied first: every later call, the pending test included, writes the record anew.
  const napi_extended_error_info* record = nullptr;
  if (napi_get_last_error_info(env, &record) != napi_ok || record == nullptr) return;
  const napi_status status = record->error_code;
  const char* const message = record->error_message != nullptr ? record->error_message : "Error in native callback";
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || pending) return;
  const char* const code = host_failure_code(status);
  const bool wrong_type = code == common::failure_code::wrong_value_type;
  raise(env, wrong_type ? napi_create_type_error : napi_create_error, code, message);
}

void throw_host_failure(napi_env env) {
  raise_host_failure(env);
  throw HostCallFailed();
}

namespace detail {

const char* code_of(const std::exception& failure) noexcept {
  const auto* coded = dynamic_cast<const common::CodedFailure*>(&failure);
  return coded != nullptr ? coded->code() : common::failure_code::internal;
}

Napi::Value raise_error(Napi::Env env, const char* code, const char* message) noexcept {
  raise(env, napi_create_error, code, message);
  return null_result(env);
}

Napi::Value raise_type_error(Napi::Env env, const char* code, const char* message) noexcept {
  raise(env, napi_create_type_error, code, message);
  return null_result(env);
}

// The wrapper raises only for calls that run no script, so its error is an object the host has just made, and
// it is thrown as referenced: Error::Value() would look the object up for a wrapped value first.
Napi::Value throw_into_script(const Napi::Error& error) noexcept {
  const napi_env env = error.Env();
  napi_value value = nullptr;
  if (napi_get_reference_value(env, error, &value) == napi_ok && value != nullptr) napi_throw(env, value);
  return Napi::Value();
}

}  // namespace detail
}  // namespace binding
