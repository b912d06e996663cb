// The one script function that the application registers for the text only it knows, and the single way
// the module calls it.
#pragma once

#include <napi.h>

#include "binding/call_arguments.h"

namespace binding {

// `i`: references argument 0 and keeps it in the process-wide slot, replacing an earlier registration.
Napi::Value register_host_callback(const CallArguments& info);

// Calls the registered function with no arguments and `undefined` as receiver; its exception, if it throws,
// reaches the caller unchanged. Raises an Error while nothing is registered, or when `env` is not the
// environment that registered (a worker thread), since the function lives on that environment's thread.
Napi::Value call_host_callback(Napi::Env env);

}  // namespace binding
