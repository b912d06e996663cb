#include "binding/host_callback_slot.h"

#include <mutex>

#include "binding/failures.h"

namespace binding {
namespace {

// Workers have environments of their own, each on its own thread, and any of them may call `i` or end at
// any moment. The first environment to register owns the slot until it ends; the slot's whole state
// (environment, reference, that environment's clean-up hook) changes under one lock, and each clean-up hook
// is keyed to its environment, so it releases nothing but that environment's own reference.
class HostCallbackSlot {
 public:
  void fill(Napi::Env env, napi_value value) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (environment_ != nullptr && environment_ != env) {
      throw SlotMisuse("The host callback is registered by another environment of this process");
    }
    napi_ref fresh = nullptr;
    if (napi_create_reference(env, value, 1, &fresh) != napi_ok) throw_host_failure(env);
    if (reference_ != nullptr) {
      if (napi_delete_reference(environment_, reference_) != napi_ok) {
        raise_host_failure(environment_);
        napi_delete_reference(env, fresh);
        throw HostCallFailed();
      }
    } else if (napi_add_env_cleanup_hook(env, &HostCallbackSlot::release_at_teardown, env) != napi_ok) {
      raise_host_failure(env);
      napi_delete_reference(env, fresh);
      throw HostCallFailed();
    }
    environment_ = env;
    reference_ = fresh;
  }

  Napi::Value call(Napi::Env caller) {
    Napi::EscapableHandleScope scope(caller);
    const napi_value callback = registered_function(caller);
    napi_value receiver = nullptr;
    if (napi_get_undefined(caller, &receiver) != napi_ok) throw_host_failure(caller);
    napi_value answer = nullptr;
    // Outside the lock: the callback may itself call `i`.
    if (napi_call_function(caller, receiver, callback, 0, nullptr, &answer) != napi_ok) {
      throw_host_failure(caller);
    }
    return scope.Escape(answer);
  }

 private:
  // Only the owning environment's thread deletes the reference (in `i` or its clean-up hook), so the value
  // stays valid for the caller after the lock is released.
  napi_value registered_function(napi_env caller) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (reference_ == nullptr) {
      throw SlotMisuse("No host callback is registered: call i(callback) first");
    }
    if (environment_ != caller) {
      throw SlotMisuse("The host callback belongs to another environment of this process");
    }
    napi_value callback = nullptr;
    if (napi_get_reference_value(caller, reference_, &callback) != napi_ok) throw_host_failure(caller);
    return callback;
  }

  // Runs while the owning environment is torn down, still able to release the reference; the slot is then
  // free for another environment. Static destruction comes later (or, after process.exit, without any
  // teardown) and must not touch an environment, so the slot has no destructor of its own.
  static void release_at_teardown(void* data);

  std::mutex lock_;
  napi_env environment_ = nullptr;
  napi_ref reference_ = nullptr;
};

HostCallbackSlot host_callback_slot;

void HostCallbackSlot::release_at_teardown(void* data) {
  const auto env = static_cast<napi_env>(data);
  HostCallbackSlot& slot = host_callback_slot;
  const std::lock_guard<std::mutex> hold(slot.lock_);
  if (slot.environment_ != env) return;
  napi_delete_reference(env, slot.reference_);
  slot.environment_ = nullptr;
  slot.reference_ = nullptr;
}

}  // namespace

Napi::Value register_host_callback(const CallArguments& info) {
  host_callback_slot.fill(info.env(), info[0]);
  return info.env().Undefined();
}

Napi::Value call_host_callback(Napi::Env env) {
  return host_callback_slot.call(env);
}

}  // namespace binding
