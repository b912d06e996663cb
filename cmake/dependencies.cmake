# Third-party code built for the target and linked in statically, with hidden symbols: zlib, minizip and
# jsoncpp, for both targets, so the modules need no library beside them. Their sources come from Debian's
# source packages unpacked into .deps by scripts/setup.sh, at the versions cmake/debian-sources.txt pins.

file(STRINGS "${ADDON_ROOT}/cmake/debian-sources.txt" debian_source_pins REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ADDON_ROOT}/cmake/debian-sources.txt")
# Sets <out_dir> to the unpacked source package's folder, failing unless its debian/changelog begins with the
# pinned version. dpkg-source names the folder after the version without its epoch and Debian revision.
function(pinned_debian_source package out_dir)
  foreach(pin IN LISTS debian_source_pins)
    if(pin MATCHES "^${package} +([^ ]+)")
      set(version "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT version)
    message(FATAL_ERROR "cmake/debian-sources.txt pins no version of ${package}")
  endif()
  string(REGEX REPLACE "^[0-9]+:|-[^-]*$" "" upstream_version "${version}")
  set(dir "${ADDON_DEPS_DIR}/${package}-${upstream_version}")
  if(NOT EXISTS "${dir}/debian/changelog")
    message(FATAL_ERROR "${package} ${version} is not unpacked in ${dir}: run scripts/setup.sh")
  endif()
  file(STRINGS "${dir}/debian/changelog" top LIMIT_COUNT 1)
  string(REGEX REPLACE "^[^ ]+ \\(([^)]*)\\).*" "\\1" unpacked_version "${top}")
  if(NOT unpacked_version STREQUAL version)
    message(FATAL_ERROR "${dir} holds ${package} ${unpacked_version}, but cmake/debian-sources.txt pins ${version}: "
      "run scripts/setup.sh")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${dir}/debian/changelog")
  set(${out_dir} "${dir}" PARENT_SCOPE)
endfunction()

pinned_debian_source(zlib zlib_dir)
set(minizip_dir "${zlib_dir}/contrib/minizip")
add_library(zlib STATIC
  "${zlib_dir}/adler32.c" "${zlib_dir}/compress.c" "${zlib_dir}/crc32.c" "${zlib_dir}/deflate.c"
  "${zlib_dir}/infback.c" "${zlib_dir}/inffast.c" "${zlib_dir}/inflate.c" "${zlib_dir}/inftrees.c"
  "${zlib_dir}/trees.c" "${zlib_dir}/uncompr.c" "${zlib_dir}/zutil.c")
target_include_directories(zlib PUBLIC "${zlib_dir}")
set_target_properties(zlib PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
target_compile_options(zlib PRIVATE -w)

# unzip.c is built from a copy with the changes below. Each one names the text it replaces and fails the
# configuration when that text is not found, so a different minizip release cannot be patched silently.
file(READ "${minizip_dir}/unzip.c" unzip_source)
function(patch_unzip description old new)
  string(REPLACE "${old}" "${new}" patched "${unzip_source}")
  if(patched STREQUAL unzip_source)
    message(FATAL_ERROR "${minizip_dir}/unzip.c: the text to change for ${description} was not found")
  endif()
  set(unzip_source "${patched}" PARENT_SCOPE)
endfunction()

# The released unzip.c defines NOUNCRYPT unconditionally, which turns every password away with -102.
patch_unzip("decryption" "#ifndef NOUNCRYPT\n        #define NOUNCRYPT\n#endif" "")
# The end record's entry count wraps at 65536 without zip64 and may be wrong; the directory's own size
# bounds the walk instead, as Info-ZIP and Python's zipfile do, so every record in it is listed.
patch_unzip("the walk bounded by the directory size" [=[
    if (s->gi.number_entry != 0xffff)    /* 2^16 files overflow hack */
      if (s->num_file+1==s->gi.number_entry)
        return UNZ_END_OF_LIST_OF_FILE;
]=] [=[
    if (s->pos_in_central_dir + SIZECENTRALDIRITEM + s->cur_file_info.size_filename +
            s->cur_file_info.size_file_extra + s->cur_file_info.size_file_comment >=
        s->offset_central_dir + s->size_central_dir)
        return UNZ_END_OF_LIST_OF_FILE;
]=])
patch_unzip("an empty directory" [=[
    s->pos_in_central_dir=s->offset_central_dir;
    s->num_file=0;
    err=unz64local_GetCurrentFileInfoInternal]=] [=[
    s->pos_in_central_dir=s->offset_central_dir;
    s->num_file=0;
    if (s->size_central_dir == 0)
    {
        s->current_file_ok = 0;
        return UNZ_END_OF_LIST_OF_FILE;
    }
    err=unz64local_GetCurrentFileInfoInternal]=])
# Each piece of an entry's data is read (and decrypted) by one function, unz64local_ReadPiece in
# cmake/minizip/unzip_pieces.c, unless a piece source was set for the open entry: a read-ahead on another
# thread then gives the pieces in their order.
patch_unzip("the piece source declarations" [=[#include "unzip.h"
]=] [=[#include "unzip.h"
#include "unzip_pieces.h"
]=])
patch_unzip("the piece source of an open entry" [=[
    int   raw;
} file_in_zip64_read_info_s;
]=] [=[
    int   raw;
    unz_piece_source piece_source;  /* null: minizip reads the pieces */
    voidpf piece_source_opaque;
} file_in_zip64_read_info_s;

static int unz64local_ReadPiece(const zlib_filefunc64_32_def* filefunc, voidpf filestream, ZPOS64_T position,
                                char* buffer, uInt size, unsigned long* keys, const z_crc_t* crc_table);
]=])
patch_unzip("no piece source at first" [=[
    pfile_in_zip_read_info->raw=raw;
]=] [=[
    pfile_in_zip_read_info->raw=raw;
    pfile_in_zip_read_info->piece_source=NULL;
    pfile_in_zip_read_info->piece_source_opaque=NULL;
]=])
patch_unzip("the reading of a piece" [=[
            if (ZSEEK64(pfile_in_zip_read_info->z_filefunc,
                      pfile_in_zip_read_info->filestream,
                      pfile_in_zip_read_info->pos_in_zipfile +
                         pfile_in_zip_read_info->byte_before_the_zipfile,
                         ZLIB_FILEFUNC_SEEK_SET)!=0)
                return UNZ_ERRNO;
            if (ZREAD64(pfile_in_zip_read_info->z_filefunc,
                      pfile_in_zip_read_info->filestream,
                      pfile_in_zip_read_info->read_buffer,
                      uReadThis)!=uReadThis)
                return UNZ_ERRNO;


#            ifndef NOUNCRYPT
            if(s->encrypted)
            {
                uInt i;
                for(i=0;i<uReadThis;i++)
                  pfile_in_zip_read_info->read_buffer[i] =
                      zdecode(s->keys,s->pcrc_32_tab,
                              pfile_in_zip_read_info->read_buffer[i]);
            }
#            endif
]=] [=[
            {
                const int piece_err = pfile_in_zip_read_info->piece_source != NULL
                    ? pfile_in_zip_read_info->piece_source(pfile_in_zip_read_info->piece_source_opaque,
                                                           pfile_in_zip_read_info->read_buffer, uReadThis)
                    : unz64local_ReadPiece(&pfile_in_zip_read_info->z_filefunc,
                                           pfile_in_zip_read_info->filestream,
                                           pfile_in_zip_read_info->pos_in_zipfile +
                                               pfile_in_zip_read_info->byte_before_the_zipfile,
                                           pfile_in_zip_read_info->read_buffer, uReadThis,
                                           s->encrypted ? s->keys : NULL,
                                           s->encrypted ? s->pcrc_32_tab : NULL);
                if (piece_err != UNZ_OK)
                    return piece_err;
            }
]=])
# Where the parts of the archive lie, and the piece source, which the released interface does not offer.
foreach(appended unzip_layout unzip_pieces)
  file(READ "${ADDON_ROOT}/cmake/minizip/${appended}.c" appended_source)
  string(APPEND unzip_source "${appended_source}")
endforeach()
set(unzip_copy "${CMAKE_BINARY_DIR}/minizip/unzip.c")
file(CONFIGURE OUTPUT "${unzip_copy}" CONTENT "${unzip_source}" @ONLY)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ADDON_ROOT}/cmake/minizip/unzip_layout.c"
  "${ADDON_ROOT}/cmake/minizip/unzip_pieces.c")
# The archive is read through the platform's own table (src/native/src/platform/archive_file_access_*).
set(minizip_sources "${unzip_copy}" "${minizip_dir}/ioapi.c")
add_library(minizip STATIC ${minizip_sources})
target_include_directories(minizip PUBLIC "${minizip_dir}" "${ADDON_ROOT}/cmake/minizip")
target_link_libraries(minizip PUBLIC zlib)
set_target_properties(minizip PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
target_compile_options(minizip PRIVATE -w)

pinned_debian_source(libjsoncpp jsoncpp_dir)
add_library(jsoncpp STATIC
  "${jsoncpp_dir}/src/lib_json/json_reader.cpp"
  "${jsoncpp_dir}/src/lib_json/json_value.cpp"
  "${jsoncpp_dir}/src/lib_json/json_writer.cpp")
target_include_directories(jsoncpp PUBLIC "${jsoncpp_dir}/include")
target_compile_options(jsoncpp PRIVATE -w)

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

if(WIN32)
  # The Node-API functions are imported lazily from "node.exe"; the loader hook binds them to whichever
  # executable hosts the module.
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
endif()
