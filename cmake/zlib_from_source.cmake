# The Windows module's zlib built here from Debian's zlib source (unpacked into .deps by scripts/setup.sh)
# with ADDON_ZLIB_FLAGS, in place of Debian's static package: the same release, for measuring whether other
# flags pay (README, Performance). It stands in for ZLIB::ZLIB, so minizip and the module use it alike.
file(GLOB zlib_inflate_sources "${ADDON_DEPS_DIR}/zlib-*/inflate.c")
if(NOT zlib_inflate_sources)
  message(FATAL_ERROR "zlib sources not found under ${ADDON_DEPS_DIR}: run scripts/setup.sh")
endif()
list(GET zlib_inflate_sources 0 zlib_inflate_source)
get_filename_component(zlib_dir "${zlib_inflate_source}" DIRECTORY)

set(zlib_sources adler32.c compress.c crc32.c deflate.c infback.c inffast.c inflate.c inftrees.c trees.c
  uncompr.c zutil.c)
list(TRANSFORM zlib_sources PREPEND "${zlib_dir}/")
add_library(zlib_tuned STATIC ${zlib_sources})
target_include_directories(zlib_tuned PUBLIC "${zlib_dir}")
target_compile_options(zlib_tuned PRIVATE ${ADDON_ZLIB_FLAGS} -w)
add_library(ZLIB::ZLIB ALIAS zlib_tuned)
