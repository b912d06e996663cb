#include "archive/writing/entry_names.h"

#include <algorithm>

#include "archive/writing/path_separators.h"
#include "platform/paths.h"

namespace archive {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Calls visit on every component of the name, split at both separators.
template <typename Visit>
bool any_component(const std::string& name, Visit visit) {
  std::size_t begin = 0;
  while (true) {
    const auto end = std::find_if(name.begin() + static_cast<std::ptrdiff_t>(begin), name.end(), is_separator);
    const auto end_index = static_cast<std::size_t>(end - name.begin());
    if (visit(name.substr(begin, end_index - begin))) return true;
    if (end == name.end()) return false;
    begin = end_index + 1;
  }
}

// Device names are matched in plain ASCII, whatever the process's locale says about other bytes.
std::string upper_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool is_device_name(const std::string& component) {
  // Windows opens the device whatever extension follows, and drops trailing spaces before it.
  std::string base = component.substr(0, component.find('.'));
  base.erase(base.find_last_not_of(' ') + 1);
  base = upper_ascii(base);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$") {
    return true;
  }
  if (base.size() < 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) return false;
  const std::string digit = base.substr(3);
  // The superscript digits one, two and three (in UTF-8) name the same ports.
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
         digit == "\xC2\xB3";
}

}  // namespace

std::string compose_output_path(const std::string& destination, const std::string& name) {
  if (destination.empty()) return name;
  return destination + "/" + name;
}

EntryPath split_entry_name(const std::string& name) {
  EntryPath path;
  std::string last;
  any_component(name, [&](const std::string& component) {
    if (!last.empty() && last != ".") path.folders.push_back(std::move(last));
    last = component;
    return false;
  });
  if (last != ".") path.file = std::move(last);
  return path;
}

bool names_windows_special_file(const std::string& name) {
  return any_component(name, [](const std::string& component) {
    return component.find(':') != std::string::npos || is_device_name(component);
  });
}

bool names_component_dropped_to_nothing(const std::string& name) {
  return any_component(name, [](const std::string& component) {
    return !component.empty() && component != "." && component.find_first_not_of(". ") == std::string::npos;
  });
}

bool is_safe_entry_name(const std::string& name) {
  // The output path of an empty name is the destination itself.
  if (name.empty()) return false;
  if (is_separator(name[0])) return false;
  if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') return false;
  // The whole name is screened: a zero byte would cut it short where the file is opened.
  if (name.find('\0') != std::string::npos) return false;
  if (any_component(name, [](const std::string& component) { return component == ".."; })) return false;
  if (platform::has_windows_file_names() && names_windows_special_file(name)) return false;
  if (platform::drops_trailing_dots_and_spaces() && names_component_dropped_to_nothing(name)) return false;
  return true;
}

}  // namespace archive
