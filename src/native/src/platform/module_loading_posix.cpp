// Registration from the dynamic loader's table of load-time initialisers; Node-API symbols resolve against
// the hosting process as usual, and so do the functions looked up by name.
#include <dlfcn.h>

#include "platform/host_functions.h"
#include "platform/module_registration.h"

namespace platform {

HostFunction find_host_function(const char* name) {
  return reinterpret_cast<HostFunction>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace platform

extern "C" {

__attribute__((section(".init_array"), used)) void (*_register_addon_)() = register_addon_module;

}
