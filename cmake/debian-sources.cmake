# zlib (with minizip), libdeflate and jsoncpp are built from Debian's source packages, unpacked into .deps by
# scripts/setup.sh at the versions cmake/debian-sources.txt pins; the configuration refuses any other version.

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
