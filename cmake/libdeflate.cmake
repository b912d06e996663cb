# libdeflate's decompressor and CRC-32 from the pinned Debian source, linked in statically with hidden symbols
# as zlib is. Only those are built, its patched files copied into the build folder with the patches of
# cmake/libdeflate/patches applied in order, each with a header saying why; a patch that does not apply
# exactly fails the configuration. The CPU feature probes choose the faster decoder at run time.
pinned_debian_source(libdeflate libdeflate_dir)
set(libdeflate_patches 0001-refuse-what-zlib-refuses.patch)

# The patched files, and x86/decompress_impl.h, which includes the template from its own folder's parent.
set(libdeflate_copied lib/deflate_decompress.c lib/decompress_template.h lib/x86/decompress_impl.h)
set(libdeflate_work "${CMAKE_BINARY_DIR}/libdeflate/patching")
set(libdeflate_copy "${CMAKE_BINARY_DIR}/libdeflate/source")
file(REMOVE_RECURSE "${libdeflate_work}")
foreach(file IN LISTS libdeflate_copied)
  configure_file("${libdeflate_dir}/${file}" "${libdeflate_work}/${file}" COPYONLY)
endforeach()
apply_patches(libdeflate "${libdeflate_dir}" TARGET -p1 -d "${libdeflate_work}" PATCHES ${libdeflate_patches})
# Copied only on change, so that a new configuration does not rebuild libdeflate.
foreach(file IN LISTS libdeflate_copied)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${libdeflate_work}/${file}"
    "${libdeflate_copy}/${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

add_library(libdeflate STATIC "${libdeflate_copy}/lib/deflate_decompress.c" "${libdeflate_dir}/lib/crc32.c"
  "${libdeflate_dir}/lib/utils.c"
  "${libdeflate_dir}/lib/x86/cpu_features.c" "${libdeflate_dir}/lib/arm/cpu_features.c")
target_include_directories(libdeflate PUBLIC "${libdeflate_dir}")
# The unpatched headers, found from the copies.
target_include_directories(libdeflate PRIVATE "${libdeflate_dir}/lib" "${libdeflate_dir}/lib/x86")
set_target_properties(libdeflate PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
target_compile_options(libdeflate PRIVATE -w)
