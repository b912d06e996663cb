// The module's hold on its host's process: functions that only newer hosts export, and the module's own
// mapping.
#pragma once

namespace platform {

using HostFunction = void (*)();

// The function that the host process exports under `name`, or null when it exports none. Looked up when it
// is wanted, so that the module still loads in a host without it.
HostFunction find_host_function(const char* name);

// Keeps the module mapped until the process ends, so that the host may still call it back (a finalizer of a
// string it took over) after the environment that loaded it has ended and let it go, as a worker does.
// False when the system refuses.
bool keep_module_loaded();

}  // namespace platform
