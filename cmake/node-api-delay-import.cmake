# Windows: the Node-API functions are imported lazily from "node.exe", through a delay-import library made
# from node-api-headers' def file (cmake/node-api.cmake); the loader hook binds them to whichever executable
# hosts the module.
set(node_delay_lib "${CMAKE_BINARY_DIR}/libnode_api_delay.a")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(dlltool_machine i386:x86-64)
else()
  set(dlltool_machine i386)
endif()
add_custom_command(OUTPUT "${node_delay_lib}"
  COMMAND ${CMAKE_DLLTOOL} -m ${dlltool_machine} -d "${node_api_headers_dir}/def/node_api.def" -D node.exe -y "${node_delay_lib}"
  DEPENDS "${node_api_headers_dir}/def/node_api.def"
  COMMENT "Making the delay-import library of node.exe")
add_custom_target(node_api_delay_lib DEPENDS "${node_delay_lib}")
add_library(node_api_delay STATIC IMPORTED GLOBAL)
set_target_properties(node_api_delay PROPERTIES IMPORTED_LOCATION "${node_delay_lib}")
add_dependencies(node_api_delay node_api_delay_lib)
