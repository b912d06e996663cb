# minizip (contrib/minizip of the pinned zlib source), linked in statically with hidden symbols. unzip.c is
# built from a copy in the build folder: the patches of cmake/minizip/patches applied in order, each with a
# header saying why, then unzip_layout.c, unzip_pieces.c and unzip_check_byte.c appended, since they use
# unzip.c's private types. A patch that does not apply exactly fails the configuration (docs/development.md: Debian sources).
set(minizip_dir "${zlib_dir}/contrib/minizip")
set(minizip_patches
  0001-decryption.patch
  0002-walk-bounded-by-directory-size.patch
  0003-piece-source.patch
  0004-crc-by-libdeflate.patch
  0005-check-byte.patch)
set(minizip_appended "${ADDON_ROOT}/cmake/minizip/unzip_layout.c" "${ADDON_ROOT}/cmake/minizip/unzip_pieces.c"
  "${ADDON_ROOT}/cmake/minizip/unzip_check_byte.c")

set(unzip_work "${CMAKE_BINARY_DIR}/minizip/patching")
file(REMOVE_RECURSE "${unzip_work}")
file(COPY "${minizip_dir}/unzip.c" DESTINATION "${unzip_work}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${minizip_dir}/unzip.c" ${minizip_appended})
apply_patches(minizip "${minizip_dir}/unzip.c" TARGET "${unzip_work}/unzip.c" PATCHES ${minizip_patches})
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
