# One libFuzzer executable per test/fuzz/<target>.cpp, named fuzz_<target>, against the core library.
# OpenSSL's libcrypto is the independent oracle of the signing targets. `cmake --build <dir> --target fuzzers`
# builds them all without the module itself.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ADDON_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

add_custom_target(fuzzers)
# scripts/fuzz.sh runs every test/fuzz/<target>.cpp, so each is listed here (a test checks it).
set(fuzz_targets base64 entry_name_decoding entry_names extraction_ways extractor hmac_sha1 inflate inflate_paths
  list_read styled_json)
foreach(fuzz_name IN LISTS fuzz_targets)
  add_executable(fuzz_${fuzz_name} "${ADDON_ROOT}/test/fuzz/${fuzz_name}.cpp")
  target_link_libraries(fuzz_${fuzz_name} PRIVATE addon_core OpenSSL::Crypto)
  target_compile_options(fuzz_${fuzz_name} PRIVATE -Wall -Wextra)
  target_link_options(fuzz_${fuzz_name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${fuzz_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  add_dependencies(fuzzers fuzz_${fuzz_name})
endforeach()
