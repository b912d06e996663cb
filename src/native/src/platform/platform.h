// The platform services that archive extraction needs. Paths are narrow paths: bytes in the form that the
// platform's narrow-path file calls take (the ANSI code page on Windows, UTF-8 elsewhere).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Converts a UTF-8 text to a narrow path, cut before its first zero byte. Throws std::runtime_error when a
// character has no exact narrow form, after writing the failure to standard error.
std::string utf8_to_narrow_path(const std::string& utf8);

struct PathStatus {
  bool exists = false;
  bool is_folder = false;
  bool is_regular_file = false;
};
PathStatus path_status(const std::string& path);

bool can_write(const std::string& path);

// The longest path, in bytes, that the file calls may accept: every call on a longer one fails.
std::size_t longest_path();

// Creates exactly one folder; fails when something exists at the path or its parent is missing.
bool create_folder(const std::string& path);

// A file open for writing, closed when destroyed. Each entry's file is opened once: written, given its
// times and closed through the same handle.
class WritableFile {
 public:
  WritableFile() = default;
  ~WritableFile() { close(); }
  WritableFile(WritableFile&& other) noexcept : handle_(other.handle_) { other.handle_ = closed_handle; }
  WritableFile& operator=(WritableFile&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.handle_;
      other.handle_ = closed_handle;
    }
    return *this;
  }
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;

  bool is_open() const { return handle_ != closed_handle; }

  // Writes every byte; false when the system refuses some of them.
  bool write(const char* data, std::size_t size);

  // Sets the last-write time (and the creation time where the file system keeps one) to an MS-DOS
  // date-time taken as local time; the last-access time stays. Does nothing for an impossible date.
  void set_times(std::uint32_t dos_datetime);

  // False when the system reports a failure on closing.
  bool close();

  // The value that a failed open gives on both platforms: neither a descriptor nor a Windows handle.
  static constexpr std::intptr_t closed_handle = -1;
  // Takes over the platform's handle of an open file (a descriptor, or a Windows handle).
  explicit WritableFile(std::intptr_t handle) : handle_(handle) {}

 private:
  std::intptr_t handle_ = closed_handle;
};

// Creates a file that did not exist before and opens it for writing; not open when anything is at the path.
WritableFile create_new_file(const std::string& path);

// Opens a file for writing, created when missing and emptied when present, with no sharing restriction.
WritableFile open_file_for_writing(const std::string& path);

// Moves a file over another one, replacing it when present.
bool replace_file(const std::string& from, const std::string& to);

bool remove_file(const std::string& path);

// A number from the system's random source, which nothing outside the process can predict.
std::uint32_t random_number();

// Whether the file system opens devices or alternate streams for some file names (CON, "a:b").
bool has_windows_file_names();

}  // namespace platform
