#include "binding/failures.h"

#include "archive/archive_failure.h"
#include "binding/plain_objects.h"

namespace binding {
namespace {

using ErrorMaker = napi_status (*)(napi_env, napi_value code, napi_value message, napi_value* result);

// Plain Node-API calls whose refusals are not turned into exceptions: the host refuses to make or throw a
// script value only while it ends the environment, and then the call just ends. Null when it refused.
napi_value make_error(napi_env env, ErrorMaker make, const char* code, const char* message) noexcept {
  napi_value code_text = nullptr;
  napi_value text = nullptr;
  napi_value error = nullptr;
  if (napi_create_string_utf8(env, code, NAPI_AUTO_LENGTH, &code_text) == napi_ok &&
      napi_create_string_utf8(env, message, NAPI_AUTO_LENGTH, &text) == napi_ok &&
      make(env, code_text, text, &error) == napi_ok) {
    return error;
  }
  return nullptr;
}

void raise(napi_env env, ErrorMaker make, const char* code, const char* message) noexcept {
  const napi_value error = make_error(env, make, code, message);
  if (error != nullptr) napi_throw(env, error);
}

// `archive` and, when there is one, `entry` on an error the host has just made; false when the host refused.
bool define_archive_facts(napi_env env, napi_value error, const std::string& archive_path,
                          const std::string* entry) noexcept {
  napi_value archive = nullptr;
  napi_value entry_name = nullptr;
  if (napi_create_string_utf8(env, archive_path.data(), archive_path.size(), &archive) != napi_ok) return false;
  if (entry != nullptr && napi_create_string_utf8(env, entry->data(), entry->size(), &entry_name) != napi_ok) {
    return false;
  }
  const napi_property_descriptor facts[] = {data_property("archive", nullptr, archive),
                                            data_property("entry", nullptr, entry_name)};
  return napi_define_properties(env, error, entry != nullptr ? 2 : 1, facts) == napi_ok;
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

Napi::Value raise_extraction_failure(Napi::Env env, const std::string& archive_path,
                                     const std::exception& failure) noexcept {
  const napi_value error = make_error(env, napi_create_type_error, code_of(failure), failure.what());
  if (error == nullptr) return null_result(env);
  const auto* about_archive = dynamic_cast<const archive::ArchiveFailure*>(&failure);
  if (about_archive == nullptr || define_archive_facts(env, error, archive_path, about_archive->entry())) {
    napi_throw(env, error);
  }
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
