# Node-API declarations and the C++ wrapper, pinned by package-lock.json.
set(node_api_headers_dir "${ADDON_ROOT}/node_modules/node-api-headers")
set(node_addon_api_dir "${ADDON_ROOT}/node_modules/node-addon-api")
if(NOT EXISTS "${node_addon_api_dir}/napi.h" OR NOT EXISTS "${node_api_headers_dir}/include/node_api.h")
  message(FATAL_ERROR "node-addon-api or node-api-headers missing: run scripts/setup.sh")
endif()
add_library(node_api INTERFACE)
target_include_directories(node_api SYSTEM INTERFACE "${node_api_headers_dir}/include" "${node_addon_api_dir}")
# Version 4 keeps the wrapper on the calls the host is known to offer. Native failures become script errors
# in the module's own guard (binding/failures.h), so the wrapper's catch-all is not used. The wrapper's
# binding errors built while an environment is torn down must not be fatal: a host refusing to decorate an
# error object then only means that no script will see it.
target_compile_definitions(node_api INTERFACE NAPI_VERSION=4 NODE_ADDON_API_CPP_EXCEPTIONS
  NODE_API_SWALLOW_UNTHROWABLE_EXCEPTIONS)
