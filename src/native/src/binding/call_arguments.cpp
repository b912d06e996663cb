/*
 * Reads all of a call's arguments at construction, so that later lookups by index need no host
 * call.
 */
#include "binding/call_arguments.h"

#include "binding/failures.h"

namespace binding {

CallArguments::CallArguments(napi_env env, napi_callback_info info) : env_(env) {
  if (napi_get_cb_info(env, info, &count_, room_, nullptr, nullptr) != napi_ok) throw_host_failure(env);
  // The first call replaced the room's size with the number passed: for ten, all ten are read
  // again.
  if (count_ > room_size) {
    more_.resize(count_);
    if (napi_get_cb_info(env, info, &count_, more_.data(), nullptr, nullptr) != napi_ok) throw_host_failure(env);
  }
}

Napi::Value CallArguments::operator[](std::size_t index) const {
  if (index >= count_) return env().Undefined();
  return Napi::Value(env_, more_.empty() ? room_[index] : more_[index]);
}

}  // namespace binding
