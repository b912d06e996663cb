// rand_s is declared only with this definition.
#define _CRT_RAND_S
#include <windows.h>
#include <winternl.h>

#include <direct.h>
#include <io.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/coded_failure.h"
#include "common/failure_codes.h"
#include "platform/platform.h"

namespace platform {

namespace {

constexpr char utf16_failure[] = "Could not do anything useful.";
constexpr char ansi_failure[] = "Could not convert arguments to utf8.";

[[noreturn]] void fail_conversion(const char* message) {
  std::fputs(message, stderr);
  throw common::CodedFailure(common::failure_code::path_conversion, message);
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

namespace {

// The UTC file time that an MS-DOS date-time names as local time; false for an impossible date.
bool file_time_of_dos_datetime(std::uint32_t dos_datetime, FILETIME& utc) {
  FILETIME local;
  if (!DosDateTimeToFileTime(static_cast<WORD>(dos_datetime >> 16), static_cast<WORD>(dos_datetime & 0xFFFF),
                             &local)) {
    return false;
  }
  // Uses the time-zone offset in force now, not the one at the entry's date.
  return LocalFileTimeToFileTime(&local, &utc) != 0;
}

}  // namespace

void WritableFile::set_times(std::uint32_t dos_datetime) {
  FILETIME utc;
  if (!file_time_of_dos_datetime(dos_datetime, utc)) return;
  // No last-access time: it stays as it is.
  SetFileTime(reinterpret_cast<HANDLE>(handle_), &utc, nullptr, &utc);
}

std::optional<std::int64_t> milliseconds_of_dos_datetime(std::uint32_t dos_datetime) {
  FILETIME utc;
  if (!file_time_of_dos_datetime(dos_datetime, utc)) return std::nullopt;
  // File times count 100 ns from 1601; 11644473600 seconds lie between 1601 and 1970.
  const std::uint64_t ticks = (static_cast<std::uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
  return (static_cast<std::int64_t>(ticks) - 116444736000000000) / 10000;
}

bool WritableFile::close() {
  if (!is_open()) return true;
  const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  handle_ = closed_handle;
  return CloseHandle(handle) != 0;
}

namespace {

std::string child_path(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Read access takes part in sharing, so that the missing delete sharing keeps the folder where it is; the
// backup flag is what opens a folder at all.
HANDLE open_folder_handle(const std::string& path, DWORD flags) {
  return CreateFileA(path.empty() ? "." : path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// The basic information alone: the whole of it also asks for the volume's serial number, which wine answers
// through a round trip to its mount manager, for every folder an entry enters.
bool is_plain_folder(HANDLE handle, bool links_allowed) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) return false;
  const bool is_link = (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (links_allowed || !is_link);
}

}  // namespace

Folder Folder::open(const std::string& path) {
  const HANDLE handle = open_folder_handle(path, 0);
  if (handle == INVALID_HANDLE_VALUE) return {};
  if (!is_plain_folder(handle, true)) {
    CloseHandle(handle);
    return {};
  }
  return Folder(reinterpret_cast<std::intptr_t>(handle), path);
}

// With the same access and sharing, so that the folder stays held as the first handle holds it.
Folder Folder::duplicate() const {
  HANDLE copy = INVALID_HANDLE_VALUE;
  const HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, reinterpret_cast<HANDLE>(handle_), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return {};
  }
  return Folder(reinterpret_cast<std::intptr_t>(copy), path_);
}

Folder Folder::open_child(const std::string& name) const {
  std::string path = child_path(path_, name);
  // The reparse point itself is opened, never what it points at, and then refused.
  const HANDLE handle = open_folder_handle(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return {};
  if (!is_plain_folder(handle, false)) {
    CloseHandle(handle);
    return {};
  }
  return Folder(reinterpret_cast<std::intptr_t>(handle), std::move(path));
}

bool Folder::create_child(const std::string& name) const {
  return CreateDirectoryA(child_path(path_, name).c_str(), nullptr) != 0;
}

PathStatus Folder::child_status(const std::string& name) const { return path_status(child_path(path_, name)); }

bool Folder::can_write_child(const std::string& name) const { return can_write(child_path(path_, name)); }

namespace {

// Write access includes the right to set the file's times; the sharing is the C runtime's for fopen.
WritableFile create_new_file(const std::string& path, DWORD access) {
  return WritableFile(reinterpret_cast<std::intptr_t>(CreateFileA(
      path.c_str(), GENERIC_WRITE | access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_NORMAL, nullptr)));
}

// A name as the narrow file calls read it: in the ANSI code page, or the OEM one where the process chose it.
std::wstring narrow_name_to_utf16(const std::string& name) {
  const UINT code_page = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                                        nullptr, 0);
  if (count <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()), &wide[0], count);
  return wide;
}

// NtSetInformationFile and NtQueryInformationFile.
using FileInformationCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
using CreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                        ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

// Looked up in ntdll, which every process has loaded, rather than imported: the module imports from the
// kernel library and the C runtime alone.
template <typename Call>
Call ntdll_call(const char* name) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll == nullptr ? nullptr
                          : reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, name)));
}

// Whether a child's name, handed to the system's own calls relative to the folder's handle, names what the
// narrow calls make of the child's path: they drop a name's trailing dots and spaces, and refuse a path past
// their limit (MAX_PATH, 12 less for a folder) in a host that is not aware of long paths.
bool narrow_calls_name_alike(const std::string& folder, const std::string& name, DWORD path_limit) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  // Past MAX_PATH the narrow call itself may fail, giving 0.
  const DWORD length = GetFullPathNameA(child_path(folder, name).c_str(), 0, nullptr, nullptr);
  return length != 0 && length < path_limit;
}

// The file's number on its volume (FileInternalInformation), which the system keeps without asking the
// volume for its serial number, as FileIdInfo does, at a round trip to wine's mount manager.
constexpr auto file_internal_information = static_cast<FILE_INFORMATION_CLASS>(6);

FileIdentity identity_of(HANDLE handle) {
  const FileInformationCall query = ntdll_call<FileInformationCall>("NtQueryInformationFile");
  LARGE_INTEGER index{};
  IO_STATUS_BLOCK status{};
  if (query == nullptr || !NT_SUCCESS(query(handle, &status, &index, sizeof index, file_internal_information))) {
    return {};
  }
  return {0, static_cast<std::uint64_t>(index.QuadPart)};
}

}  // namespace

WritableFile Folder::create_file(const std::string& name) const { return create_new_file(child_path(path_, name), 0); }

WritableFile Folder::create_movable_file(const std::string& name) const {
  return create_new_file(child_path(path_, name), DELETE);
}

// Renamed through its own handle, the file is not opened again by name; the new name is taken relative to
// this folder's handle, as one name that nothing turns into a path (kernelbase's rename call would read it as
// a path of its own and, under wine, normalise it), and the call refuses a name that is taken.
// A name that the narrow calls would read otherwise is left to the move by name.
bool Folder::move_open_file(const WritableFile& file, const std::string& name) const {
  const FileInformationCall set_information = ntdll_call<FileInformationCall>("NtSetInformationFile");
  if (!file.is_open() || !is_open() || set_information == nullptr) return false;
  if (!narrow_calls_name_alike(path_, name, MAX_PATH)) return false;
  const std::wstring wide = narrow_name_to_utf16(name);
  if (wide.empty()) return false;
  const std::size_t name_bytes = wide.size() * sizeof(wchar_t);
  const std::size_t size = offsetof(FILE_RENAME_INFORMATION, FileName) + name_bytes;
  std::vector<ULONG_PTR> block(size / sizeof(ULONG_PTR) + 1);  // aligned for the structure's handle
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(block.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = reinterpret_cast<HANDLE>(handle_);
  rename->FileNameLength = static_cast<ULONG>(name_bytes);
  std::memcpy(rename->FileName, wide.data(), name_bytes);
  IO_STATUS_BLOCK status{};
  return NT_SUCCESS(set_information(reinterpret_cast<HANDLE>(file.handle_), &status, rename, static_cast<ULONG>(size),
                                    FileRenameInformation));
}

// Made and opened in one call relative to this folder's handle, where the narrow calls take two paths from
// the volume's root, and need no check of what was opened: it is the folder just made. Under wine each of
// those is a round trip to its server. A name that the narrow calls would read otherwise is made by them.
Folder Folder::make_child(const std::string& name) const {
  const CreateFileCall create = ntdll_call<CreateFileCall>("NtCreateFile");
  std::wstring wide;
  if (is_open() && create != nullptr && narrow_calls_name_alike(path_, name, MAX_PATH - 12)) {
    wide = narrow_name_to_utf16(name);
  }
  if (wide.empty() || wide.size() * sizeof(wchar_t) > 0xfffe) {
    if (!create_child(name)) return {};
    Folder child = open_child(name);
    // A folder that cannot be entered is not left behind, empty, by an entry that is passed over for it.
    if (!child.is_open()) remove_child(name);
    return child;
  }
  UNICODE_STRING object_name{static_cast<USHORT>(wide.size() * sizeof(wchar_t)),
                             static_cast<USHORT>(wide.size() * sizeof(wchar_t)), &wide[0]};
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, reinterpret_cast<HANDLE>(handle_),
                             nullptr);
  HANDLE handle = INVALID_HANDLE_VALUE;
  IO_STATUS_BLOCK status{};
  // The access and sharing of open_folder_handle.
  const NTSTATUS result = create(&handle, GENERIC_READ | SYNCHRONIZE, &attributes, &status, nullptr,
                                 FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE,
                                 FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT,
                                 nullptr, 0);
  if (!NT_SUCCESS(result)) return {};
  return Folder(reinterpret_cast<std::intptr_t>(handle), child_path(path_, name));
}

// Windows has no files without a name that one can name afterwards.
WritableFile Folder::create_unnamed_file() const { return WritableFile(); }

bool Folder::link_file(const WritableFile&, const std::string&) const { return false; }

bool Folder::remove_file(const std::string& name) const {
  return DeleteFileA(child_path(path_, name).c_str()) != 0;
}

FileIdentity WritableFile::identity() const { return identity_of(reinterpret_cast<HANDLE>(handle_)); }

// The name is opened itself, never what a reparse point there points at, and removed through that handle,
// which is the file that was compared.
bool Folder::remove_file_of(const std::string& name, const FileIdentity& identity) const {
  if (!identity.known()) return false;
  const HANDLE handle = CreateFileA(child_path(path_, name).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILE_BASIC_INFO basic{};
  const bool plain = GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
                     (basic.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  const bool removed = plain && identity_of(handle) == identity &&
                       SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  CloseHandle(handle);
  return removed;
}

namespace {

// A child past the narrow calls' limit, which a long-path-unaware host can make but neither open nor remove by
// its path, is opened relative to this folder's handle and removed through its own, if it is a plain folder.
bool remove_child_by_handle(HANDLE parent, const std::string& name) {
  const CreateFileCall create = ntdll_call<CreateFileCall>("NtCreateFile");
  std::wstring wide = narrow_name_to_utf16(name);
  if (create == nullptr || wide.empty() || wide.size() * sizeof(wchar_t) > 0xfffe) return false;
  UNICODE_STRING object_name{static_cast<USHORT>(wide.size() * sizeof(wchar_t)),
                             static_cast<USHORT>(wide.size() * sizeof(wchar_t)), &wide[0]};
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, parent, nullptr);
  HANDLE handle = INVALID_HANDLE_VALUE;
  IO_STATUS_BLOCK status{};
  const NTSTATUS result = create(&handle, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &status, nullptr,
                                 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                 FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT |
                                     FILE_OPEN_REPARSE_POINT,
                                 nullptr, 0);
  if (!NT_SUCCESS(result)) return false;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  const bool removed = is_plain_folder(handle, false) &&
                       SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  CloseHandle(handle);
  return removed;
}

}  // namespace

bool Folder::remove_child(const std::string& name) const {
  if (RemoveDirectoryA(child_path(path_, name).c_str()) != 0) return true;
  return is_open() && !narrow_calls_name_alike(path_, name, MAX_PATH - 12) &&
         remove_child_by_handle(reinterpret_cast<HANDLE>(handle_), name);
}

Folder::Placement Folder::close_and_move(WritableFile& file, const std::string& name, const Folder& to,
                                         const std::string& to_name) const {
  if (!file.close()) return Placement::not_closed;
  const bool moved = MoveFileExA(child_path(path_, name).c_str(), child_path(to.path_, to_name).c_str(),
                                 MOVEFILE_REPLACE_EXISTING) != 0;
  return moved ? Placement::placed : Placement::not_moved;
}

bool Folder::move_to_new_name(const std::string& name, const Folder& to, const std::string& to_name) const {
  return MoveFileExA(child_path(path_, name).c_str(), child_path(to.path_, to_name).c_str(), 0) != 0;
}

void Folder::close() {
  if (handle_ == closed_handle) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = closed_handle;
}

std::uint32_t random_number() {
  // The C runtime's rand_s draws from the system's random generator (RtlGenRandom).
  unsigned int value = 0;
  rand_s(&value);
  return value;
}

bool has_windows_file_names() { return true; }

bool open_folders_stay_in_place() { return true; }

// Under wine every file call of every thread waits on one server process: 8 threads were no faster than 4
// with 1000 small entries and a tenth slower with 16000.
unsigned file_writers_served() { return 4; }

unsigned usable_processors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  unsigned count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count;
}

// A process's handles are limited only by its memory, some sixteen million of them.
std::size_t spare_open_files() { return SIZE_MAX; }

}  // namespace platform
