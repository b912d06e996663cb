// Registration from the dynamic loader's table of load-time initialisers; Node-API symbols resolve against
// the hosting process as usual, and so do the functions looked up by name.
#include <dlfcn.h>

#include "platform/host_process.h"
#include "platform/module_registration.h"

namespace platform {

HostFunction find_host_function(const char* name) {
  return reinterpret_cast<HostFunction>(dlsym(RTLD_DEFAULT, name));
}

// The flag outlives the reference taken to set it.
bool keep_module_loaded() {
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&keep_module_loaded), &self) == 0 || self.dli_fname == nullptr) return false;
  void* const handle = dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

}  // namespace platform

extern "C" {

__attribute__((section(".init_array"), used)) void (*_register_addon_)() = register_addon_module;

}
