// The script function that each environment of the application registers for the text only it knows, and the
// single way the module calls it.
//
// Thread contract: both run on any environment's thread, several at once (the main thread, the workers), and an
// environment may end meanwhile. One lock guards the table of registrations; an environment's own entry is made,
// replaced and removed only on its thread, so what it reads stays valid there once the lock is released.
#pragma once

#include <napi.h>

#include "binding/call_arguments.h"

namespace binding {

// `i`: references argument 0 as the calling environment's callback, replacing that environment's earlier
// registration; the other environments' registrations are untouched.
Napi::Value register_host_callback(const CallArguments& info);

// Calls the registered function with no arguments and `undefined` as receiver; its exception, if it throws,
// reaches the caller unchanged. Raises an Error while `env` has registered nothing, whatever other
// environments (the main thread, other workers) have registered, since a function lives on its own thread.
Napi::Value call_host_callback(Napi::Env env);

}  // namespace binding
