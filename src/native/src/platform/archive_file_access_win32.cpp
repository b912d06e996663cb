#include <windows.h>

#include <new>

#include "platform/archive_file_access.h"
#include "platform/wide_paths_win32.h"

namespace platform {
namespace {

struct ArchiveStream {
  HANDLE handle;
  DWORD error;
};

ArchiveStream& stream_of(voidpf stream) { return *static_cast<ArchiveStream*>(stream); }

bool same_file(HANDLE one, HANDLE other) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return GetFileInformationByHandle(one, &first) && GetFileInformationByHandle(other, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// Each stream is the call's file opened again through its handle, with a position of its own. Windows opens the
// file of the handle itself; wine opens the name it had, which a rename of a folder above can give to another
// file, so the file's identity is checked: a stream that cannot be had leaves its reading to the call's own.
voidpf ZCALLBACK open_stream(voidpf opaque, const void*, int mode) {
  const HANDLE file = static_cast<HANDLE>(opaque);
  if (file == INVALID_HANDLE_VALUE || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
    return nullptr;
  }
  const HANDLE handle = ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ, 0);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  ArchiveStream* stream = same_file(file, handle) ? new (std::nothrow) ArchiveStream{handle, 0} : nullptr;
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

// Read access, read sharing, open-existing: the archive is never created or written. Without delete
// sharing nobody can rename, remove or replace the file while the call holds it. A device (COM1, NUL, CON) or
// a pipe would block a read for ever or answer endlessly, so only a file on a disk is kept; the type is taken
// from the opened handle, so nothing can be put in its place between check and use.
ArchiveFile::ArchiveFile(const std::string& path) {
  const std::optional<std::wstring> wide = wide_path(path);
  if (!wide) return;
  const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
}

ArchiveFile::~ArchiveFile() {
  if (is_open()) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

zlib_filefunc64_def ArchiveFile::table() const {
  return {open_stream, read_stream, write_nothing, tell_stream, seek_stream, close_stream, stream_error,
          reinterpret_cast<voidpf>(handle_)};
}

}  // namespace platform
