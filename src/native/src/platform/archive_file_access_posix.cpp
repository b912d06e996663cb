#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

#include "platform/archive_file_access.h"

namespace platform {
namespace {

constexpr ZPOS64_T longest_offset = INT64_MAX;  // off_t is signed

// Every stream reads the call's one descriptor with pread, so each keeps its own position without an open of
// its own: an open by any name could meet another file.
struct ArchiveStream {
  int descriptor;
  ZPOS64_T position = 0;
  bool failed = false;
};

ArchiveStream& stream_of(voidpf stream) { return *static_cast<ArchiveStream*>(stream); }

voidpf ZCALLBACK open_stream(voidpf opaque, const void*, int mode) {
  const auto descriptor = static_cast<int>(reinterpret_cast<std::intptr_t>(opaque));
  if (descriptor < 0 || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  return new (std::nothrow) ArchiveStream{descriptor};
}

uLong ZCALLBACK read_stream(voidpf, voidpf stream_pointer, void* buffer, uLong size) {
  ArchiveStream& stream = stream_of(stream_pointer);
  auto* out = static_cast<unsigned char*>(buffer);
  uLong done = 0;
  while (done < size) {
    const ssize_t got = pread(stream.descriptor, out + done, size - done, static_cast<off_t>(stream.position));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) stream.failed = true;
    if (got <= 0) break;
    done += static_cast<uLong>(got);
    stream.position += static_cast<ZPOS64_T>(got);
  }
  return done;
}

uLong ZCALLBACK write_nothing(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tell_stream(voidpf, voidpf stream) { return stream_of(stream).position; }

// As lseek does: a position before the start or past the signed range is refused, one past the end taken.
long ZCALLBACK seek_stream(voidpf, voidpf stream_pointer, ZPOS64_T offset, int origin) {
  ArchiveStream& stream = stream_of(stream_pointer);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = stream.position;
  if (origin == ZLIB_FILEFUNC_SEEK_END) {
    struct stat info {};
    if (fstat(stream.descriptor, &info) != 0) return -1;
    base = static_cast<ZPOS64_T>(info.st_size);
  }
  const auto distance = static_cast<std::int64_t>(offset);
  if (distance < 0 ? static_cast<ZPOS64_T>(-(distance + 1)) >= base
                   : static_cast<ZPOS64_T>(distance) > longest_offset - base) {
    return -1;
  }
  stream.position = base + offset;  // modular: a negative distance moves back
  return 0;
}

int ZCALLBACK close_stream(voidpf, voidpf stream) {
  delete static_cast<ArchiveStream*>(stream);
  return 0;
}

int ZCALLBACK stream_error(voidpf, voidpf stream) { return stream_of(stream).failed ? 1 : 0; }

}  // namespace

// Without O_NONBLOCK, opening a FIFO for reading itself waits for a writer. The type is taken from the opened
// descriptor, so nothing can be put in its place between check and use.
ArchiveFile::ArchiveFile(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return;
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return;
  }
  handle_ = descriptor;
}

ArchiveFile::~ArchiveFile() {
  if (is_open()) ::close(static_cast<int>(handle_));
}

zlib_filefunc64_def ArchiveFile::table() const {
  return {open_stream, read_stream, write_nothing, tell_stream, seek_stream, close_stream, stream_error,
          reinterpret_cast<voidpf>(handle_)};
}

}  // namespace platform
