// An archive opened by minizip through a read cache, for one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "archive/reading/buffered_file_access.h"
#include "platform/archive_file_access.h"
#include "unzip.h"

namespace archive {

struct ArchiveCloser {
  void operator()(void* handle) const { unzClose(handle); }
};
using ArchiveHandle = std::unique_ptr<void, ArchiveCloser>;

struct OpenArchive {
  explicit OpenArchive(const zlib_filefunc64_def& table) : access(table) {}
  BufferedFileAccess access;  // declared first: the handle reads through it until it is closed
  ArchiveHandle handle;       // null for an archive without entries, which minizip cannot open
};

// The call's archive file as minizip opens it, without the checks of its end record, with a position of its
// own: each thread that reads the archive opens it so. The handle is null when minizip cannot open it. The
// file must outlive the result.
std::unique_ptr<OpenArchive> open_archive(const platform::ArchiveFile& file);

}  // namespace archive

namespace archive {

// An archive file opened once by its path, and minizip's reading of it.
struct CheckedArchive {
  std::unique_ptr<platform::ArchiveFile> file;
  std::unique_ptr<OpenArchive> archive;  // reads file, so it goes first
};

// The archive at the system path, its end record checked for what minizip would misread there; none when
// the file is missing, unreadable or not a zip archive ("Error loading zip file!").
std::optional<CheckedArchive> open_checked_archive(const std::string& path);

}  // namespace archive
