// rand_s is declared only with this definition.
#define _CRT_RAND_S
#include <windows.h>

#include <direct.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr char utf16_failure[] = "Could not do anything useful.";
constexpr char ansi_failure[] = "Could not convert arguments to utf8.";

[[noreturn]] void fail_conversion(const char* message) {
  std::fputs(message, stderr);
  throw std::runtime_error(message);
}

std::wstring utf8_to_utf16(const std::string& text) {
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (count <= 0) fail_conversion(utf16_failure);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], count) != count) {
    fail_conversion(utf16_failure);
  }
  wide.resize(wide.find(L'\0'));
  return wide;
}

std::string utf16_to_ansi(const std::wstring& text) {
  // Without best-fit mapping a look-alike (a full-width dot, a yen sign) never turns into a separator or a
  // dot; any character the code page lacks is reported through the default-character flag instead.
  const bool utf8_code_page = GetACP() == CP_UTF8;  // this code page takes neither flag nor check
  const DWORD flags = utf8_code_page ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used_default_out = utf8_code_page ? nullptr : &used_default;
  const int count = WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, nullptr, 0, nullptr, used_default_out);
  if (count <= 0 || used_default) fail_conversion(ansi_failure);
  std::string narrow(static_cast<std::size_t>(count), '\0');
  if (WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, &narrow[0], count, nullptr, used_default_out) !=
          count ||
      used_default) {
    fail_conversion(ansi_failure);
  }
  narrow.resize(narrow.find('\0'));
  return narrow;
}

}  // namespace

std::string utf8_to_narrow_path(const std::string& utf8) { return utf16_to_ansi(utf8_to_utf16(utf8)); }

PathStatus path_status(const std::string& path) {
  struct _stat info {};
  if (_stat(path.c_str(), &info) != 0) return {};
  return {true, (info.st_mode & _S_IFDIR) != 0, (info.st_mode & _S_IFREG) != 0};
}

bool can_write(const std::string& path) { return _access(path.c_str(), 2) == 0; }

// A long-path-aware host may pass paths beyond MAX_PATH; none goes beyond the 32767 characters of NT.
std::size_t longest_path() { return 32767; }

bool create_folder(const std::string& path) { return _mkdir(path.c_str()) == 0; }

bool WritableFile::write(const char* data, std::size_t size) {
  const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  while (size > 0) {
    const DWORD piece = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, piece, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

void WritableFile::set_times(std::uint32_t dos_datetime) {
  FILETIME local, utc;
  if (!DosDateTimeToFileTime(static_cast<WORD>(dos_datetime >> 16), static_cast<WORD>(dos_datetime & 0xFFFF),
                             &local)) {
    return;
  }
  // Uses the time-zone offset in force now, not the one at the entry's date.
  if (!LocalFileTimeToFileTime(&local, &utc)) return;
  // No last-access time: it stays as it is.
  SetFileTime(reinterpret_cast<HANDLE>(handle_), &utc, nullptr, &utc);
}

bool WritableFile::close() {
  if (!is_open()) return true;
  const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  handle_ = closed_handle;
  return CloseHandle(handle) != 0;
}

namespace {

// Write access includes the right to set the file's times; the sharing is the C runtime's for fopen.
WritableFile open_for_writing(const std::string& path, DWORD disposition) {
  return WritableFile(reinterpret_cast<std::intptr_t>(CreateFileA(
      path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
      nullptr)));
}

}  // namespace

WritableFile create_new_file(const std::string& path) { return open_for_writing(path, CREATE_NEW); }

// CREATE_ALWAYS is what the C runtime's fopen(path, "wb") asks for.
WritableFile open_file_for_writing(const std::string& path) { return open_for_writing(path, CREATE_ALWAYS); }

bool replace_file(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool remove_file(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::uint32_t random_number() {
  // The C runtime's rand_s draws from the system's random generator (RtlGenRandom).
  unsigned int value = 0;
  rand_s(&value);
  return value;
}

bool has_windows_file_names() { return true; }

}  // namespace platform
