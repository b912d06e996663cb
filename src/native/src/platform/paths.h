// Paths and names as the system takes them, before any folder is open: a caller's path fixed at the call's
// start, the destination's creation, and an entry's stored name read as the system reads names. Paths and names
// are UTF-8 inside the module; Windows takes each as UTF-16 right at the system call, POSIX as the bytes they are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// A path of the caller's as every later call is to take it, cut before its first zero byte. On Windows it is made
// absolute against the current folder of this moment and given the "\\?\" prefix, so that no length limit of the
// system applies; a path given with that prefix is taken as it is. Throws common::CodedFailure, after writing the
// failure to standard error, for a text that the system cannot take at all.
std::string system_path(const std::string& utf8);

// An entry's name as its central-directory record holds it.
struct StoredName {
  const std::string& bytes;
  bool utf8_flag;                    // general-purpose bit 11
  const std::string* unicode_path;  // an Info-ZIP Unicode Path field's name whose CRC matches, or null
};
// The name as the module's UTF-8 names. Windows reads a flagged name as UTF-8, else the Unicode Path field's
// name, else the bytes in the code page that its narrow calls read them in, so that a name names the file it
// named there before; none for bytes that are not valid in their encoding. POSIX takes the bytes as they are.
std::optional<std::string> entry_name_to_utf8(const StoredName& name);

struct PathStatus {
  bool exists = false;
  bool is_folder = false;
  bool is_regular_file = false;
};
PathStatus path_status(const std::string& path);

bool can_write(const std::string& path);

// The longest path, in bytes, that the file calls may accept: every call on a longer one fails.
std::size_t longest_path();

// Whether the system drops the trailing dots and spaces of each name, so that a name left empty, "." or ".."
// would leave the folder it is meant for (Windows).
bool drops_trailing_dots_and_spaces();

// Creates exactly one folder; fails when something exists at the path or its parent is missing.
bool create_folder(const std::string& path);

// Whether the file system opens devices or alternate streams for some file names (CON, "a:b").
bool has_windows_file_names();

}  // namespace platform
