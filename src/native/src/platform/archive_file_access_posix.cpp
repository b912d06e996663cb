#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/archive_file_access.h"

namespace platform {
namespace {

// Reading a FIFO or a device would wait for a writer or for data for ever, so only a regular file is kept.
// The type is taken from the opened descriptor, so nothing can be put in its place between check and use.
voidpf ZCALLBACK open_regular_file(voidpf, const void* path, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  // Without O_NONBLOCK, opening a FIFO for reading itself waits for a writer.
  const int descriptor = open(static_cast<const char*>(path), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) ::close(descriptor);
  return file;
}

}  // namespace

void fill_archive_file_functions(zlib_filefunc64_def& table) {
  // The default table reads the FILE that open_regular_file hands it, and never writes.
  fill_fopen64_filefunc(&table);
  table.zopen64_file = open_regular_file;
}

}  // namespace platform
