/*
 * Opens archives through a read cache; the checked way then lets the end record decide whether the
 * caller gets one.
 */
#include "archive/reading/open_archive.h"

#include <utility>

#include "archive/reading/end_record_checks.h"

namespace archive {

std::unique_ptr<OpenArchive> open_archive(const platform::ArchiveFile& file) {
  auto archive = std::make_unique<OpenArchive>(file.table());
  // A local will do, since minizip copies the table as it opens.
  zlib_filefunc64_def buffered = archive->access.table();
  // The table reads the file the call opened, whatever path minizip hands it.
  archive->handle.reset(unzOpen2_64("", &buffered));
  return archive;
}

std::optional<CheckedArchive> open_checked_archive(const std::string& path) {
  auto file = std::make_unique<platform::ArchiveFile>(path);
  if (!file->is_open()) return std::nullopt;
  std::unique_ptr<OpenArchive> archive = open_archive(*file);
  const zlib_filefunc64_def table = file->table();
  // A null handle that passes here reaches the caller, who must test for it.
  const bool readable = archive->handle ? end_record_is_whole(archive->handle.get(), table)
                                        : is_bare_end_record(table);
  if (!readable) return std::nullopt;
  return CheckedArchive{std::move(file), std::move(archive)};
}

}  // namespace archive
