#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <thread>

#include "platform/folder_handles.h"
#include "platform/local_time_posix.h"
#include "platform/paths.h"
#include "platform/system_resources.h"

namespace platform {

// Paths are bytes here, taken as the caller gave them; only the cut at a zero byte applies.
std::string system_path(const std::string& utf8) { return utf8.substr(0, utf8.find('\0')); }

std::optional<std::string> entry_name_to_utf8(const StoredName& name) { return name.bytes; }

bool drops_trailing_dots_and_spaces() { return false; }

PathStatus path_status(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  return {true, S_ISDIR(info.st_mode), S_ISREG(info.st_mode)};
}

bool can_write(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

std::size_t longest_path() { return PATH_MAX - 1; }

bool create_folder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

bool WritableFile::write(const char* data, std::size_t size) {
  const int fd = static_cast<int>(handle_);
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool WritableFile::close() {
  if (!is_open()) return true;
  const int fd = static_cast<int>(handle_);
  handle_ = closed_handle;
  return ::close(fd) == 0;
}

// O_PATH: a folder that may be written but not listed can still be written into.
Folder Folder::open(const std::string& path) {
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return Folder(fd, path);
}

Folder Folder::duplicate() const {
  return Folder(fcntl(static_cast<int>(handle_), F_DUPFD_CLOEXEC, 0), path_);
}

Folder Folder::open_child(const std::string& name) const {
  // O_DIRECTORY refuses whatever is no folder itself: with O_NOFOLLOW a link to a folder fails as a link.
  return Folder(openat(static_cast<int>(handle_), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), {});
}

bool Folder::create_child(const std::string& name) const {
  return mkdirat(static_cast<int>(handle_), name.c_str(), 0777) == 0;
}

Folder Folder::make_child(const std::string& name) const {
  if (!create_child(name)) return {};
  Folder child = open_child(name);
  // A folder that cannot be entered is not left behind, empty, by an entry that is passed over for it.
  if (!child.is_open()) remove_child(name);
  return child;
}

PathStatus Folder::child_status(const std::string& name) const {
  struct stat info {};
  if (fstatat(static_cast<int>(handle_), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return {true, S_ISDIR(info.st_mode), S_ISREG(info.st_mode)};
}

bool Folder::can_write_child(const std::string& name) const {
  return faccessat(static_cast<int>(handle_), name.c_str(), W_OK, 0) == 0;
}

WritableFile Folder::create_file(const std::string& name) const {
  return WritableFile(
      openat(static_cast<int>(handle_), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
}

WritableFile Folder::create_movable_file(const std::string& name) const { return create_file(name); }

// A descriptor names no file to move.
bool Folder::move_open_file(const WritableFile&, const std::string&) const { return false; }

WritableFile Folder::create_unnamed_file() const {
  return WritableFile(openat(static_cast<int>(handle_), ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666));
}

// Naming a descriptor itself (AT_EMPTY_PATH) takes a privilege; its link under /proc does not.
bool Folder::link_file(const WritableFile& file, const std::string& name) const {
  if (!file.is_open()) return false;
  const std::string descriptor = "/proc/self/fd/" + std::to_string(file.handle_);
  return linkat(AT_FDCWD, descriptor.c_str(), static_cast<int>(handle_), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool Folder::remove_file(const std::string& name) const {
  return unlinkat(static_cast<int>(handle_), name.c_str(), 0) == 0;
}

FileIdentity WritableFile::identity() const {
  struct stat info {};
  if (fstat(static_cast<int>(handle_), &info) != 0) return {};
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool Folder::remove_file_of(const std::string& name, const FileIdentity& identity) const {
  struct stat named {};
  if (!identity.known() || fstatat(static_cast<int>(handle_), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(named.st_mode)) {
    return false;
  }
  const FileIdentity found{static_cast<std::uint64_t>(named.st_dev), static_cast<std::uint64_t>(named.st_ino)};
  return found == identity && remove_file(name);
}

bool Folder::remove_child(const std::string& name) const {
  return unlinkat(static_cast<int>(handle_), name.c_str(), AT_REMOVEDIR) == 0;
}

// A rename is never refused for a file that others hold open here, so nothing waits.
Folder::Placement Folder::close_and_move(WritableFile& file, const std::string& name, const Folder& to,
                                         const std::string& to_name, const Stopping&) const {
  if (!file.close()) return Placement::not_closed;
  const bool moved =
      renameat(static_cast<int>(handle_), name.c_str(), static_cast<int>(to.handle_), to_name.c_str()) == 0;
  return moved ? Placement::placed : Placement::not_moved;
}

bool Folder::move_to_new_name(const std::string& name, const Folder& to, const std::string& to_name,
                              const Stopping&) const {
  return renameat2(static_cast<int>(handle_), name.c_str(), static_cast<int>(to.handle_), to_name.c_str(),
                   RENAME_NOREPLACE) == 0;
}

void Folder::close() {
  if (handle_ == closed_handle) return;
  ::close(static_cast<int>(handle_));
  handle_ = closed_handle;
}

std::uint32_t random_number() {
  std::uint32_t value = 0;
  // Four bytes from an initialised pool come whole; only a signal can interrupt the call.
  while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value) && errno == EINTR) {
  }
  return value;
}

namespace {

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

}  // namespace

namespace {

// The seconds since the epoch that a valid MS-DOS date-time names as local time.
std::optional<std::time_t> seconds_of_dos_datetime(std::uint32_t dos_datetime) {
  const std::uint32_t date = dos_datetime >> 16;
  const std::uint32_t time = dos_datetime & 0xFFFF;
  std::tm local{};
  local.tm_year = static_cast<int>(date >> 9) + 80;
  local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  local.tm_mday = static_cast<int>(date & 0x1F);
  local.tm_hour = static_cast<int>(time >> 11);
  local.tm_min = static_cast<int>((time >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(time & 0x1F) * 2;
  // Refuse what Windows refuses, rather than letting timegm roll an impossible date into a real one.
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 ||
      local.tm_mday > days_in_month(local.tm_year + 1900, local.tm_mon + 1) || local.tm_hour > 23 ||
      local.tm_min > 59 || local.tm_sec > 59) {
    return std::nullopt;
  }
  const std::time_t seconds = seconds_of_local_time(local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return seconds;
}

}  // namespace

void WritableFile::set_times(std::uint32_t dos_datetime) {
  const std::optional<std::time_t> seconds = seconds_of_dos_datetime(dos_datetime);
  if (!seconds) return;
  // There is no creation time to set here; the last-access time is left as it is.
  struct timespec times[2] = {{0, UTIME_OMIT}, {*seconds, 0}};
  futimens(static_cast<int>(handle_), times);
}

std::optional<std::int64_t> milliseconds_of_dos_datetime(std::uint32_t dos_datetime) {
  const std::optional<std::time_t> seconds = seconds_of_dos_datetime(dos_datetime);
  if (!seconds) return std::nullopt;
  return static_cast<std::int64_t>(*seconds) * 1000;
}

bool has_windows_file_names() { return false; }

// A folder held open can still be renamed or removed.
bool open_folders_stay_in_place() { return false; }

// Files made in different folders at once are made in parallel: 8 took a third less time than 4 with 1000
// and with 16000 small entries.
unsigned file_writers_served() { return 8; }

unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

// The descriptor limit less those open now, counted in /proc (the one the count opens among them).
std::size_t spare_open_files() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  const std::size_t most = static_cast<std::size_t>(limit.rlim_cur);
  DIR* listing = opendir("/proc/self/fd");
  if (listing == nullptr) return most / 2;  // no count: the application is thought to hold half
  std::size_t open = 0;
  while (const dirent* item = readdir(listing)) {
    if (item->d_name[0] != '.') ++open;
  }
  closedir(listing);
  return open >= most ? 0 : most - open;
}

}  // namespace platform
