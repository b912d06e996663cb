#include "binding/host_callback_slot.h"

#include <map>
#include <mutex>

#include "binding/failures.h"

namespace binding {
namespace {

// Each environment (the main thread, every worker) has its own callback, which lives on that environment's
// thread. Any environment may call `i` or end at any moment, so the table of registrations changes under one
// lock; an environment's reference is made, replaced and deleted only on its own thread (in `i` or in its
// clean-up hook), so a value read under the lock stays valid for that thread once the lock is released.
class HostCallbackSlot {
 public:
  void fill(napi_env env, napi_value value) {
    const std::lock_guard<std::mutex> hold(lock_);
    napi_ref fresh = nullptr;
    if (napi_create_reference(env, value, 1, &fresh) != napi_ok) throw_host_failure(env);
    const auto found = registrations_.find(env);
    const bool known = found != registrations_.end();
    // An environment's first registration gets the clean-up hook that ends it.
    const napi_status status = known ? napi_delete_reference(env, found->second)
                                     : napi_add_env_cleanup_hook(env, &HostCallbackSlot::release_at_teardown, env);
    const bool ready = status == napi_ok;
    if (!ready) {
      raise_host_failure(env);
      napi_delete_reference(env, fresh);
      throw HostCallFailed();
    }
    registrations_[env] = fresh;
  }

  napi_value registered_function(napi_env caller) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto found = registrations_.find(caller);
    if (found == registrations_.end()) {
      throw SlotMisuse(common::failure_code::no_callback, "No host callback is registered: call i(callback) first");
    }
    napi_value callback = nullptr;
    if (napi_get_reference_value(caller, found->second, &callback) != napi_ok) throw_host_failure(caller);
    return callback;
  }

  // Runs while the environment is torn down, still able to release its reference; the other environments'
  // registrations stay as they are.
  static void release_at_teardown(void* data) noexcept;

 private:
  std::mutex lock_;
  std::map<napi_env, napi_ref> registrations_;
};

// Never destroyed: static destruction runs in exit(), after process.exit() and while workers may still be
// calling, and must not touch an environment or the table. Each entry goes at its environment's teardown.
HostCallbackSlot& host_callback_slot() {
  static HostCallbackSlot* const slot = new HostCallbackSlot();
  return *slot;
}

// The host calls it: nothing may leave it.
void HostCallbackSlot::release_at_teardown(void* data) noexcept {
  try {
    const auto env = static_cast<napi_env>(data);
    HostCallbackSlot& slot = host_callback_slot();
    const std::lock_guard<std::mutex> hold(slot.lock_);
    const auto found = slot.registrations_.find(env);
    if (found == slot.registrations_.end()) return;
    napi_delete_reference(env, found->second);
    slot.registrations_.erase(found);
  } catch (...) {
  }
}

}  // namespace

Napi::Value register_host_callback(const CallArguments& info) {
  host_callback_slot().fill(info.env(), info[0]);
  return info.env().Undefined();
}

Napi::Value call_host_callback(Napi::Env env) {
  Napi::EscapableHandleScope scope(env);
  const napi_value callback = host_callback_slot().registered_function(env);
  napi_value receiver = nullptr;
  if (napi_get_undefined(env, &receiver) != napi_ok) throw_host_failure(env);
  napi_value answer = nullptr;
  // Outside the lock: the callback may itself call `i`.
  if (napi_call_function(env, receiver, callback, 0, nullptr, &answer) != napi_ok) throw_host_failure(env);
  return scope.Escape(answer);
}

}  // namespace binding
