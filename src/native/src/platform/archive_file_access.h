// How minizip reads an archive on this platform: by narrow path, read-only, never creating the file.
#pragma once

#include "ioapi.h"

namespace platform {

void fill_archive_file_functions(zlib_filefunc64_def& table);

}  // namespace platform
