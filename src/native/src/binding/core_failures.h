// The one place where a failure reported by core code (a standard exception carrying the system's message)
// becomes a script error.
#pragma once

#include <napi.h>

#include <exception>

#include "binding/arguments.h"

namespace binding {

// Runs `work`; any standard exception it throws, a binding error included, is raised as a script TypeError
// carrying exactly its message, and the call's result is then null.
template <typename Work>
Napi::Value raise_failure_as_type_error(Napi::Env env, Work&& work) {
  try {
    return work();
  } catch (const std::exception& failure) {
    return raise_wrong_call(env, failure.what());
  }
}

}  // namespace binding
