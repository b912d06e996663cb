// Registration from the dynamic loader's table of load-time initialisers; Node-API symbols resolve against
// the hosting process as usual.
#include "platform/module_registration.h"

extern "C" {

__attribute__((section(".init_array"), used)) void (*_register_addon_)() = register_addon_module;

}
