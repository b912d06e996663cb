# minizip (contrib/minizip of the pinned zlib source), linked in statically with hidden symbols. unzip.c is
# built from a copy in the build folder: the patches of cmake/minizip/patches applied in order, each with a
# header saying why, then unzip_layout.c, unzip_pieces.c and unzip_check_byte.c appended, since they use
# unzip.c's private types. A patch that does not apply exactly fails the configuration (README: Debian sources).
set(minizip_dir "${zlib_dir}/contrib/minizip")
set(minizip_patches
  0001-decryption.patch
  0002-walk-bounded-by-directory-size.patch
  0003-piece-source.patch
  0004-crc-by-libdeflate.patch
  0005-check-byte.patch)
set(minizip_appended "${ADDON_ROOT}/cmake/minizip/unzip_layout.c" "${ADDON_ROOT}/cmake/minizip/unzip_pieces.c"
  "${ADDON_ROOT}/cmake/minizip/unzip_check_byte.c")

# GNU patch, which scripts/setup.sh installs.
find_program(PATCH_EXECUTABLE patch REQUIRED)
set(unzip_work "${CMAKE_BINARY_DIR}/minizip/patching")
file(REMOVE_RECURSE "${unzip_work}")
file(COPY "${minizip_dir}/unzip.c" DESTINATION "${unzip_work}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${minizip_dir}/unzip.c" ${minizip_appended})
foreach(patch_name IN LISTS minizip_patches)
  set(patch_file "${ADDON_ROOT}/cmake/minizip/patches/${patch_name}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
  # No fuzz: a hunk applies only where its context stands unchanged; rejects are not kept.
  execute_process(COMMAND "${PATCH_EXECUTABLE}" --batch --forward --fuzz=0 --no-backup-if-mismatch
      --reject-file=- "${unzip_work}/unzip.c" -i "${patch_file}"
    RESULT_VARIABLE patch_failed OUTPUT_VARIABLE patch_output ERROR_VARIABLE patch_output)
  if(patch_failed)
    string(STRIP "${patch_output}" patch_output)
    message(NOTICE "${patch_output}")
    message(FATAL_ERROR "cmake/minizip/patches/${patch_name} does not apply to ${minizip_dir}/unzip.c (the "
      "report of patch is above). Refresh the patch for this zlib version as the README's \"Debian sources\" tells.")
  endif()
endforeach()
# Rewritten only on change, so that a new configuration does not rebuild minizip.
execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${unzip_work}/unzip.c" ${minizip_appended}
  OUTPUT_FILE "${unzip_work}/unzip-whole.c" COMMAND_ERROR_IS_FATAL ANY)
set(unzip_copy "${CMAKE_BINARY_DIR}/minizip/unzip.c")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${unzip_work}/unzip-whole.c" "${unzip_copy}"
  COMMAND_ERROR_IS_FATAL ANY)

# The archive is read through the platform's own table (src/native/src/platform/archive_file_access_*).
add_library(minizip STATIC "${unzip_copy}" "${minizip_dir}/ioapi.c")
target_include_directories(minizip PUBLIC "${minizip_dir}" "${ADDON_ROOT}/cmake/minizip")
target_link_libraries(minizip PUBLIC zlib libdeflate)
set_target_properties(minizip PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
target_compile_options(minizip PRIVATE -w)
