// How the Windows module reaches its host: registration from the C runtime's table of load-time
// initialisers, and Node-API bound lazily to whichever executable loaded the module, which also answers the
// functions looked up by name.
#include <windows.h>

#include <delayimp.h>
#include <string.h>

#include "platform/host_process.h"
#include "platform/module_registration.h"

namespace {

// The Node-API imports name "node.exe", but the host may be any executable that embeds Node.js:
// answer the main executable for that name and leave every other load to the loader's default.
FARPROC WINAPI bind_node_imports_to_host(unsigned notification, PDelayLoadInfo info) {
  if (notification == dliNotePreLoadLibrary && info != nullptr && info->szDll != nullptr &&
      _stricmp(info->szDll, "node.exe") == 0) {
    return reinterpret_cast<FARPROC>(GetModuleHandleA(nullptr));
  }
  return nullptr;
}

}  // namespace

namespace platform {

// The executable that hosts the module, as for the bound imports.
HostFunction find_host_function(const char* name) {
  return reinterpret_cast<HostFunction>(GetProcAddress(GetModuleHandleA(nullptr), name));
}

bool keep_module_loaded() {
  HMODULE self = nullptr;
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCSTR>(&keep_module_loaded), &self) != 0;
}

}  // namespace platform

extern "C" {

PfnDliHook __pfnDliNotifyHook2 = bind_node_imports_to_host;
PfnDliHook __pfnDliFailureHook2 = nullptr;

// The C runtime runs every pointer in .CRT$XCU while the DLL is being loaded; this is the module's only export.
__declspec(dllexport) __attribute__((section(".CRT$XCU"), used)) void (*_register_addon_)() = register_addon_module;

}
