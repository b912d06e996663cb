// rand_s is declared only with this definition.
#define _CRT_RAND_S
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/coded_failure.h"
#include "common/failure_codes.h"
#include "platform/folder_handles.h"
#include "platform/paths.h"
#include "platform/system_resources.h"
#include "platform/wide_paths_win32.h"

namespace platform {

namespace {

constexpr char conversion_failure[] = "Could not convert arguments to utf8.";

[[noreturn]] void fail_conversion() {
  std::fputs(conversion_failure, stderr);
  throw common::CodedFailure(common::failure_code::path_conversion, conversion_failure);
}

bool has_long_path_prefix(const std::wstring& path) { return path.compare(0, 4, L"\\\\?\\") == 0; }

}  // namespace

// Made absolute here, on the caller's thread and once: a change of the current folder while the work runs
// changes nothing. A path that the system cannot make absolute (past its 32767 characters) stays as it is
// and fails where it is used.
std::string system_path(const std::string& utf8) {
  const std::optional<std::wstring> wide = utf8_to_utf16(utf8.substr(0, utf8.find('\0')));
  if (!wide) fail_conversion();
  if (has_long_path_prefix(*wide)) return utf16_to_utf8(*wide);
  const std::wstring relative = wide->empty() ? L"." : *wide;
  const DWORD size = GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
  if (size == 0) return utf16_to_utf8(*wide);
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(relative.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return utf16_to_utf8(*wide);
  full.resize(length);
  return utf16_to_utf8(full);
}

// The code page of the narrow calls, which read every name of the archives that worked before.
std::optional<std::string> entry_name_to_utf8(const StoredName& name) {
  if (name.utf8_flag || name.unicode_path != nullptr) {
    const std::string& utf8 = name.utf8_flag ? name.bytes : *name.unicode_path;
    if (!utf8_to_utf16(utf8)) return std::nullopt;
    return utf8;
  }
  if (name.bytes.empty()) return name.bytes;
  const UINT code_page = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  const int size = static_cast<int>(name.bytes.size());
  const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, name.bytes.data(), size, nullptr, 0);
  if (count <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, name.bytes.data(), size, &wide[0], count) != count) {
    return std::nullopt;
  }
  return utf16_to_utf8(wide);
}

PathStatus path_status(const std::string& path) {
  const std::optional<std::wstring> wide = wide_path(path);
  const DWORD attributes = wide ? GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return {true, folder, !folder && (attributes & FILE_ATTRIBUTE_DEVICE) == 0};
}

// As the C runtime's access test: a folder may always be written, a file unless it is read-only.
bool can_write(const std::string& path) {
  const std::optional<std::wstring> wide = wide_path(path);
  const DWORD attributes = wide ? GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES &&
         ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) == 0);
}

// The wide calls take paths of up to the 32767 characters of NT.
std::size_t longest_path() { return 32767; }

bool drops_trailing_dots_and_spaces() { return true; }

bool create_folder(const std::string& path) {
  const std::optional<std::wstring> wide = wide_path(path);
  return wide && CreateDirectoryW(wide->c_str(), nullptr) != 0;
}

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

// Children are named by the folder's path, in the form wide_name gives each name; "" where it gives none.
std::string child_path(const std::string& folder, const std::string& name) {
  const std::string kept = system_name(name);
  if (kept.empty()) return {};
  return folder.empty() ? kept : folder + "\\" + kept;
}

std::wstring wide_child_path(const std::string& folder, const std::string& name) {
  const std::string path = child_path(folder, name);
  if (path.empty()) return {};
  return wide_path(path).value_or(std::wstring());
}

// Read access takes part in sharing, so that the missing delete sharing keeps the folder where it is; the
// backup flag is what opens a folder at all.
HANDLE open_folder_handle(const std::wstring& path, DWORD flags) {
  if (path.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// The basic information alone: the whole of it also asks for the volume's serial number, which wine answers
// through a round trip to its mount manager, for every folder an entry enters. Only a name surrogate (a
// symbolic link, a junction, a mount point) is a link; other reparse points, such as the cloud files of a
// synced folder, are folders to applications.
bool is_plain_folder(HANDLE handle, bool links_allowed) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) return false;
  if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  if (links_allowed || (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
         !IsReparseTagNameSurrogate(tag.ReparseTag);
}

}  // namespace

Folder Folder::open(const std::string& path) {
  const HANDLE handle = open_folder_handle(path.empty() ? L"." : wide_path(path).value_or(std::wstring()), 0);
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
  // The reparse point itself is opened, never what it points at, and then refused.
  const HANDLE handle = open_folder_handle(wide_child_path(path_, name), FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return {};
  if (!is_plain_folder(handle, false)) {
    CloseHandle(handle);
    return {};
  }
  return Folder(reinterpret_cast<std::intptr_t>(handle), child_path(path_, name));
}

bool Folder::create_child(const std::string& name) const {
  const std::wstring path = wide_child_path(path_, name);
  return !path.empty() && CreateDirectoryW(path.c_str(), nullptr) != 0;
}

PathStatus Folder::child_status(const std::string& name) const {
  const std::string path = child_path(path_, name);
  return path.empty() ? PathStatus{} : path_status(path);
}

bool Folder::can_write_child(const std::string& name) const {
  const std::string path = child_path(path_, name);
  return !path.empty() && can_write(path);
}

namespace {

// Write access includes the right to set the file's times; the sharing is the C runtime's for fopen.
WritableFile create_new_file(const std::wstring& path, DWORD access) {
  if (path.empty()) return WritableFile();
  return WritableFile(reinterpret_cast<std::intptr_t>(CreateFileW(
      path.c_str(), GENERIC_WRITE | access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_NORMAL, nullptr)));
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

// On-access scanners, the search indexer and the application itself hold new and replaced files for a moment,
// mostly well under a second; npm's graceful-fs waits on them the same way.
constexpr ULONGLONG patience_ms = 2000;
constexpr DWORD longest_pause_ms = 200;

// The failures that another handle's sharing mode or locks cause, which end when it lets go.
bool held_elsewhere(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// Runs `attempt` (ERROR_SUCCESS, or the system's error code) again after pauses growing from 1 ms while it
// fails on a held file (or with `also`), for patience_ms at most or until stopping() answers true.
template <typename Attempt>
bool patiently(const Stopping& stopping, Attempt&& attempt, DWORD also = ERROR_SUCCESS) {
  const ULONGLONG deadline = GetTickCount64() + patience_ms;
  for (DWORD pause = 1;; pause = std::min(pause * 2, longest_pause_ms)) {
    const DWORD error = attempt();
    if (error == ERROR_SUCCESS) return true;
    if ((!held_elsewhere(error) && error != also) || GetTickCount64() >= deadline || (stopping && stopping())) {
      return false;
    }
    Sleep(pause);
  }
}

DWORD error_of(NTSTATUS status) {
  if (NT_SUCCESS(status)) return ERROR_SUCCESS;
  using StatusToError = ULONG(NTAPI*)(NTSTATUS);
  const StatusToError convert = ntdll_call<StatusToError>("RtlNtStatusToDosError");
  return convert == nullptr ? ERROR_GEN_FAILURE : convert(status);
}

// FILE_RENAME_INFORMATION of either class: FileRenameInformationEx reads the first member as flags,
// FileRenameInformation as its replace boolean, the low byte of the same flags.
struct RenameInformation {
  ULONG flags;
  HANDLE root;
  ULONG name_bytes;
  WCHAR name[1];
};
constexpr auto file_rename_information_ex = static_cast<FILE_INFORMATION_CLASS>(65);
constexpr ULONG rename_replace_if_exists = 0x1;
constexpr ULONG rename_posix_semantics = 0x2;

// The new name is taken relative to the folder's handle, as one name that nothing turns into a path
// (kernelbase's rename call would read it as a path of its own and, under wine, normalise it).
NTSTATUS rename_relative(HANDLE file, HANDLE folder, const std::wstring& name, FILE_INFORMATION_CLASS kind,
                         ULONG flags) {
  const FileInformationCall set_information = ntdll_call<FileInformationCall>("NtSetInformationFile");
  if (set_information == nullptr) return static_cast<NTSTATUS>(0xC0000002);  // STATUS_NOT_IMPLEMENTED
  const std::size_t name_bytes = name.size() * sizeof(wchar_t);
  // Never shorter than the structure itself, whose room for one character the system counts on: a name of one
  // character would be refused.
  const std::size_t size = std::max(sizeof(RenameInformation), offsetof(RenameInformation, name) + name_bytes);
  std::vector<ULONG_PTR> block(size / sizeof(ULONG_PTR) + 1);  // aligned for the structure's handle
  auto* rename = reinterpret_cast<RenameInformation*>(block.data());
  rename->flags = flags;
  rename->root = folder;
  rename->name_bytes = static_cast<ULONG>(name_bytes);
  std::memcpy(rename->name, name.data(), name_bytes);
  IO_STATUS_BLOCK status{};
  return set_information(file, &status, rename, static_cast<ULONG>(size), kind);
}

// Through a handle of the closed file: first with POSIX semantics, which replace a file that others hold with
// delete sharing, as scanners hold it (Windows 10 1607 and later, NTFS); where that is refused for any reason
// (an older system, another file system, wine), with the classic replace, as Rust's std::fs::rename does.
DWORD replace_through_handle(const std::wstring& from, HANDLE folder, const std::wstring& name) {
  const HANDLE source = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (source == INVALID_HANDLE_VALUE) return GetLastError();
  NTSTATUS status = rename_relative(source, folder, name, file_rename_information_ex,
                                    rename_replace_if_exists | rename_posix_semantics);
  if (!NT_SUCCESS(status)) {
    status = rename_relative(source, folder, name, FileRenameInformation, rename_replace_if_exists);
  }
  CloseHandle(source);
  return error_of(status);
}

// FILE_DISPOSITION_INFORMATION_EX's flags: delete, and take the name away at once while others still hold the
// file with delete sharing (Windows 10 1709 and later, NTFS), so that the folder it was in can go too; elsewhere
// the classic disposition, which leaves the name until the last handle closes.
constexpr auto file_disposition_information_ex = static_cast<FILE_INFORMATION_CLASS>(64);
constexpr ULONG dispose_of_name_at_once = 0x1 | 0x2;

DWORD mark_deleted(HANDLE handle) {
  const FileInformationCall set_information = ntdll_call<FileInformationCall>("NtSetInformationFile");
  ULONG flags = dispose_of_name_at_once;
  IO_STATUS_BLOCK status{};
  if (set_information != nullptr &&
      NT_SUCCESS(set_information(handle, &status, &flags, sizeof flags, file_disposition_information_ex))) {
    return ERROR_SUCCESS;
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) ? ERROR_SUCCESS
                                                                                                  : GetLastError();
}

bool is_plain_file_of(HANDLE handle, const FileIdentity& identity) {
  FILE_BASIC_INFO basic{};
  return GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
         (basic.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
         identity_of(handle) == identity;
}

constexpr auto status_delete_pending = static_cast<NTSTATUS>(0xC0000056);

// The name is opened itself, never what a reparse point there points at, and removed through that handle; with
// an identity, only while it is still that plain file. A file whose deletion is pending is going already.
DWORD remove_through_handle(const std::wstring& path, const FileIdentity* identity) {
  const HANDLE handle = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    using LastStatus = NTSTATUS(NTAPI*)();
    const LastStatus last_status = ntdll_call<LastStatus>("RtlGetLastNtStatus");
    return last_status != nullptr && last_status() == status_delete_pending ? ERROR_SUCCESS : GetLastError();
  }
  const DWORD error =
      identity != nullptr && !is_plain_file_of(handle, *identity) ? ERROR_FILE_NOT_FOUND : mark_deleted(handle);
  CloseHandle(handle);
  return error;
}

}  // namespace

WritableFile Folder::create_file(const std::string& name) const {
  return create_new_file(wide_child_path(path_, name), 0);
}

WritableFile Folder::create_movable_file(const std::string& name) const {
  return create_new_file(wide_child_path(path_, name), DELETE);
}

// Renamed through its own handle, the file is not opened again by name; the call refuses a name that is taken.
bool Folder::move_open_file(const WritableFile& file, const std::string& name) const {
  if (!file.is_open() || !is_open()) return false;
  const std::optional<std::wstring> wide = wide_name(name);
  return wide && NT_SUCCESS(rename_relative(reinterpret_cast<HANDLE>(file.handle_), reinterpret_cast<HANDLE>(handle_),
                                            *wide, FileRenameInformation, 0));
}

// Made and opened in one call relative to this folder's handle, where the calls by path take two paths from
// the volume's root, and need no check of what was opened: it is the folder just made. Under wine each of
// those is a round trip to its server.
Folder Folder::make_child(const std::string& name) const {
  const CreateFileCall create = ntdll_call<CreateFileCall>("NtCreateFile");
  std::optional<std::wstring> wide = wide_name(name);
  if (!wide || wide->size() * sizeof(wchar_t) > 0xfffe) return {};
  if (!is_open() || create == nullptr) {
    if (!create_child(name)) return {};
    Folder child = open_child(name);
    // A folder that cannot be entered is not left behind, empty, by an entry that is passed over for it.
    if (!child.is_open()) remove_child(name);
    return child;
  }
  UNICODE_STRING object_name{static_cast<USHORT>(wide->size() * sizeof(wchar_t)),
                             static_cast<USHORT>(wide->size() * sizeof(wchar_t)), &(*wide)[0]};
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
  const std::wstring path = wide_child_path(path_, name);
  return !path.empty() && patiently({}, [&] { return remove_through_handle(path, nullptr); });
}

FileIdentity WritableFile::identity() const { return identity_of(reinterpret_cast<HANDLE>(handle_)); }

bool Folder::remove_file_of(const std::string& name, const FileIdentity& identity) const {
  const std::wstring path = wide_child_path(path_, name);
  return identity.known() && !path.empty() && patiently({}, [&] { return remove_through_handle(path, &identity); });
}

// A file just removed from the folder stays in it while a holder that shares delete keeps it open, where the
// system deletes the classic way (wine, older systems, other file systems): a folder that is not empty is
// waited for as well.
bool Folder::remove_child(const std::string& name) const {
  const std::wstring path = wide_child_path(path_, name);
  return !path.empty() &&
         patiently({}, [&] { return RemoveDirectoryW(path.c_str()) ? ERROR_SUCCESS : GetLastError(); },
                   ERROR_DIR_NOT_EMPTY);
}

Folder::Placement Folder::close_and_move(WritableFile& file, const std::string& name, const Folder& to,
                                         const std::string& to_name, const Stopping& stopping) const {
  if (!file.close()) return Placement::not_closed;
  const std::wstring from = wide_child_path(path_, name);
  const std::optional<std::wstring> wide = wide_name(to_name);
  if (from.empty() || !wide || !to.is_open()) return Placement::not_moved;
  const HANDLE folder = reinterpret_cast<HANDLE>(to.handle_);
  return patiently(stopping, [&] { return replace_through_handle(from, folder, *wide); }) ? Placement::placed
                                                                                          : Placement::not_moved;
}

bool Folder::move_to_new_name(const std::string& name, const Folder& to, const std::string& to_name,
                              const Stopping& stopping) const {
  const std::wstring from = wide_child_path(path_, name);
  const std::wstring path = wide_child_path(to.path_, to_name);
  return !from.empty() && !path.empty() && patiently(stopping, [&] {
    if (MoveFileExW(from.c_str(), path.c_str(), 0)) return static_cast<DWORD>(ERROR_SUCCESS);
    // A name that is taken stays taken, whoever holds what is there: only a held source is waited for.
    const DWORD error = GetLastError();
    const bool taken = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    return held_elsewhere(error) && taken ? static_cast<DWORD>(ERROR_ALREADY_EXISTS) : error;
  });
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
