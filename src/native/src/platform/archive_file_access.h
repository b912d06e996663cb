// How minizip reads an archive on this platform: read-only, never creating the file, and only ever the file
// that the call opened by its path.
#pragma once

#include <cstdint>
#include <string>

#include "ioapi.h"

namespace platform {

// The archive of one call, opened once by its path. Each stream that its table opens, for any thread, reads
// this very file at a position of its own, whatever the path names by then: threads that opened the archive
// again by its path would read a file put there by a rename while the call runs, and write its data under
// the first archive's names.
class ArchiveFile {
 public:
  // Read-only, never created. Not open when the path names no regular file (POSIX) or no file on a disk
  // (Windows): a FIFO or a device would block a read for ever.
  explicit ArchiveFile(const std::string& path);
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  bool is_open() const { return handle_ != closed_handle; }

  // The table to read the file through: its opens ignore the path they are given and fail when the file is
  // not open. Streams may be read on several threads at once, each stream by one thread at a time; this
  // object must outlive them all.
  zlib_filefunc64_def table() const;

 private:
  static constexpr std::intptr_t closed_handle = -1;  // neither a descriptor nor a Windows handle
  std::intptr_t handle_ = closed_handle;
};

}  // namespace platform
