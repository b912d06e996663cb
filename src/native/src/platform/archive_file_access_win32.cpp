#include <windows.h>

#include <new>

#include "platform/archive_file_access.h"

namespace platform {
namespace {

struct ArchiveStream {
  HANDLE handle;
  DWORD error;
};

ArchiveStream& stream_of(voidpf stream) { return *static_cast<ArchiveStream*>(stream); }

// Read access, read sharing, open-existing: the archive is never created or written. A device (COM1, NUL,
// CON) or a pipe would block a read for ever or answer endlessly, so only a file on a disk is kept; the type
// is taken from the opened handle, so nothing can be put in its place between check and use.
voidpf ZCALLBACK open_disk_file(voidpf, const void* path, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  const HANDLE handle = CreateFileA(static_cast<const char*>(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  ArchiveStream* stream = GetFileType(handle) == FILE_TYPE_DISK ? new (std::nothrow) ArchiveStream{handle, 0}
                                                                : nullptr;
  if (stream == nullptr) CloseHandle(handle);
  return stream;
}

uLong ZCALLBACK read_stream(voidpf, voidpf stream, void* buffer, uLong size) {
  DWORD read = 0;
  if (!ReadFile(stream_of(stream).handle, buffer, size, &read, nullptr)) {
    const DWORD error = GetLastError();
    if (error != ERROR_HANDLE_EOF) stream_of(stream).error = error;
  }
  return read;
}

uLong ZCALLBACK write_nothing(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tell_stream(voidpf, voidpf stream) {
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(stream_of(stream).handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    stream_of(stream).error = GetLastError();
    return static_cast<ZPOS64_T>(-1);
  }
  return static_cast<ZPOS64_T>(position.QuadPart);
}

long ZCALLBACK seek_stream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  DWORD method = FILE_BEGIN;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) method = FILE_CURRENT;
  if (origin == ZLIB_FILEFUNC_SEEK_END) method = FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(stream_of(stream).handle, distance, nullptr, method)) {
    stream_of(stream).error = GetLastError();
    return -1;
  }
  return 0;
}

int ZCALLBACK close_stream(voidpf, voidpf stream) {
  const BOOL closed = CloseHandle(stream_of(stream).handle);
  delete static_cast<ArchiveStream*>(stream);
  return closed ? 0 : -1;
}

int ZCALLBACK stream_error(voidpf, voidpf stream) { return static_cast<int>(stream_of(stream).error); }

}  // namespace

void fill_archive_file_functions(zlib_filefunc64_def& table) {
  table = {open_disk_file, read_stream, write_nothing, tell_stream, seek_stream, close_stream, stream_error,
           nullptr};
}

}  // namespace platform
