// Which entry names may be written, and where: names are UTF-8 as the listing decoded them (the stored bytes
// on POSIX), joined to the destination; the rules work on characters, never on the bytes of a code page. The
// application finds its files by these rules (docs/behaviour.md).
#pragma once

#include <string>
#include <vector>

namespace archive {

// destination + "/" + name, or the name alone for an empty destination.
std::string compose_output_path(const std::string& destination, const std::string& name);

// Where an entry goes below the destination: the folders on the way, without empty and "." steps, and
// the file's name, empty for a folder entry (a name that ends in a separator or in ".").
struct EntryPath {
  std::vector<std::string> folders;
  std::string file;
};
EntryPath split_entry_name(const std::string& name);

// Refuses a name that would reach outside the destination: a leading separator, a drive letter, a ".."
// component, a zero byte, and where the file system has them, device names and alternate streams; where the
// system drops the trailing dots and spaces of names, a component that this leaves empty, "." or ".."; and
// the empty name, which names the destination itself.
bool is_safe_entry_name(const std::string& name);

// Whether a component of the name is a Windows device name (CON, NUL.txt, com1, ...) or holds a ":".
bool names_windows_special_file(const std::string& name);

// Whether a component of the name is made of dots and spaces alone (other than "" and "."), which dropping its
// trailing dots and spaces leaves empty.
bool names_component_dropped_to_nothing(const std::string& name);

}  // namespace archive
