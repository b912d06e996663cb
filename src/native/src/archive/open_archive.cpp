/*
 * Opens minizip's handle over a read cache kept in the same heap object.
 */
#include "archive/open_archive.h"

namespace archive {

std::unique_ptr<OpenArchive> open_archive(const std::string& path, const zlib_filefunc64_def& table) {
  auto archive = std::make_unique<OpenArchive>(table);
  // minizip copies this table, so a local is enough.
  zlib_filefunc64_def buffered = archive->access.table();
  archive->handle.reset(unzOpen2_64(path.c_str(), &buffered));
  return archive;
}

}  // namespace archive
