# libFuzzer has no mingw-w64 build, so on Windows the name decoding fuzz target's LLVMFuzzerTestOneInput is
# linked with a main that replays saved inputs, and so reaches the system's own decoding of code pages
# (scripts/test.sh wine932 runs it). Not part of the module's build:
# `cmake --build <dir> --target fuzz_replay_entry_name_decoding`.
add_executable(fuzz_replay_entry_name_decoding EXCLUDE_FROM_ALL "${ADDON_ROOT}/test/fuzz/replay/replay_main.cpp"
  "${ADDON_ROOT}/test/fuzz/entry_name_decoding.cpp")
target_link_libraries(fuzz_replay_entry_name_decoding PRIVATE addon_core)
target_compile_options(fuzz_replay_entry_name_decoding PRIVATE -Wall -Wextra)
set_target_properties(fuzz_replay_entry_name_decoding PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
