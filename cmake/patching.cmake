# Patching a pinned Debian source: GNU patch (which scripts/setup.sh installs) applies each patch of
# cmake/<library>/patches in order and exactly, with no fuzz (a hunk applies only where its context stands
# unchanged) and no rejects kept. A patch that does not apply fails the configuration with patch's report.
find_program(PATCH_EXECUTABLE patch REQUIRED)

# apply_patches(<library> <source, for the message> TARGET <what patch patches> PATCHES <patch names...>)
function(apply_patches library source)
  cmake_parse_arguments(PARSE_ARGV 2 apply "" "" "TARGET;PATCHES")
  foreach(patch_name IN LISTS apply_PATCHES)
    set(patch_file "${ADDON_ROOT}/cmake/${library}/patches/${patch_name}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
    execute_process(COMMAND "${PATCH_EXECUTABLE}" --batch --forward --fuzz=0 --no-backup-if-mismatch
        --reject-file=- ${apply_TARGET} -i "${patch_file}"
      RESULT_VARIABLE patch_failed OUTPUT_VARIABLE patch_output ERROR_VARIABLE patch_output)
    if(patch_failed)
      string(STRIP "${patch_output}" patch_output)
      message(NOTICE "${patch_output}")
      message(FATAL_ERROR "cmake/${library}/patches/${patch_name} does not apply to ${source} (the report of "
        "patch is above). Refresh the patch for this version as docs/development.md's \"Debian sources\" tells.")
    endif()
  endforeach()
endfunction()
