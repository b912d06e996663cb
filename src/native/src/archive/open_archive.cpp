#include "archive/open_archive.h"

namespace archive {

std::unique_ptr<OpenArchive> open_archive(const platform::ArchiveFile& file) {
  auto archive = std::make_unique<OpenArchive>(file.table());
  zlib_filefunc64_def buffered = archive->access.table();
  // The table reads the file the call opened, whatever path minizip hands it.
  archive->handle.reset(unzOpen2_64("", &buffered));
  return archive;
}

}  // namespace archive
