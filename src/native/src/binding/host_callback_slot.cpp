#include "binding/host_callback_slot.h"

#include "binding/failures.h"

namespace binding {
namespace {

class HostCallbackSlot {
 public:
  void fill(Napi::Env env, napi_value value) {
    if (environment_ != nullptr && environment_ != env) {
      throw SlotMisuse("The host callback is registered by another environment of this process");
    }
    napi_ref fresh = nullptr;
    if (napi_create_reference(env, value, 1, &fresh) != napi_ok) throw_host_failure(env);
    if (reference_ != nullptr) {
      if (napi_delete_reference(environment_, reference_) != napi_ok) {
        Napi::Error failure = host_failure(environment_);
        napi_delete_reference(env, fresh);
        throw failure;
      }
    } else if (napi_add_env_cleanup_hook(env, &HostCallbackSlot::release_at_teardown, this) != napi_ok) {
      Napi::Error failure = host_failure(env);
      napi_delete_reference(env, fresh);
      throw failure;
    }
    environment_ = env;
    reference_ = fresh;
  }

  Napi::Value call(Napi::Env caller) {
    if (reference_ == nullptr) {
      throw SlotMisuse("No host callback is registered: call i(callback) first");
    }
    if (environment_ != caller) {
      throw SlotMisuse("The host callback belongs to another environment of this process");
    }
    Napi::EscapableHandleScope scope(environment_);
    napi_value callback = nullptr;
    if (napi_get_reference_value(environment_, reference_, &callback) != napi_ok) throw_host_failure(environment_);
    napi_value receiver = nullptr;
    if (napi_get_undefined(environment_, &receiver) != napi_ok) throw_host_failure(environment_);
    napi_value answer = nullptr;
    if (napi_call_function(environment_, receiver, callback, 0, nullptr, &answer) != napi_ok) {
      throw_host_failure(environment_);
    }
    return scope.Escape(answer);
  }

 private:
  // Runs while the registering environment is torn down, still able to release the reference. Static
  // destruction comes later (or, after process.exit, without any teardown) and must not touch the
  // environment, so the slot has no destructor of its own.
  static void release_at_teardown(void* data) {
    auto* slot = static_cast<HostCallbackSlot*>(data);
    napi_delete_reference(slot->environment_, slot->reference_);
    slot->environment_ = nullptr;
    slot->reference_ = nullptr;
  }

  napi_env environment_ = nullptr;
  napi_ref reference_ = nullptr;
};

HostCallbackSlot host_callback_slot;

}  // namespace

Napi::Value register_host_callback(const Napi::CallbackInfo& info) {
  host_callback_slot.fill(info.Env(), info[0]);
  return info.Env().Undefined();
}

Napi::Value call_host_callback(Napi::Env env) {
  return host_callback_slot.call(env);
}

}  // namespace binding
