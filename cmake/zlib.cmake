# zlib from the pinned Debian source, linked in statically with hidden symbols, so that the modules need no
# zlib beside them. Sets zlib_dir for minizip, which zlib's source package carries.
pinned_debian_source(zlib zlib_dir)
add_library(zlib STATIC
  "${zlib_dir}/adler32.c" "${zlib_dir}/compress.c" "${zlib_dir}/crc32.c" "${zlib_dir}/deflate.c"
  "${zlib_dir}/infback.c" "${zlib_dir}/inffast.c" "${zlib_dir}/inflate.c" "${zlib_dir}/inftrees.c"
  "${zlib_dir}/trees.c" "${zlib_dir}/uncompr.c" "${zlib_dir}/zutil.c")
target_include_directories(zlib PUBLIC "${zlib_dir}")
set_target_properties(zlib PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
target_compile_options(zlib PRIVATE -w)
