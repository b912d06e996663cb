// Functions that only newer hosts export, looked up in the host's process when they are wanted, so that the
// module still loads in a host without them.
#pragma once

namespace platform {

using HostFunction = void (*)();

// The function that the host process exports under `name`, or null when it exports none.
HostFunction find_host_function(const char* name);

}  // namespace platform
