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

// Creates an empty file that did not exist before; fails when anything is at the path.
bool create_new_file(const std::string& path);

// Moves a file over another one, replacing it when present.
bool replace_file(const std::string& from, const std::string& to);

bool remove_file(const std::string& path);

// A number from the system's random source, which nothing outside the process can predict.
std::uint32_t random_number();

// Sets the last-write time (and the creation time where the file system keeps one) of an existing file to
// an MS-DOS date-time taken as local time. Does nothing for an impossible date or a file it cannot open.
void set_file_times(const std::string& path, std::uint32_t dos_datetime);

// Whether the file system opens devices or alternate streams for some file names (CON, "a:b").
bool has_windows_file_names();

}  // namespace platform
