#include "archive/output_files.h"

#include <algorithm>
#include <cctype>

#include "platform/platform.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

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

std::string upper_ascii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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
  if (base.size() != 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) return false;
  const unsigned char digit = static_cast<unsigned char>(base[3]);
  // The superscript digits of the ANSI code page name the same ports.
  return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

void replace_all_from(std::string& path, const std::string& pattern, std::size_t from, std::size_t erase_count) {
  std::size_t at = path.find(pattern, from);
  while (at != std::string::npos) {
    path.erase(at, erase_count);
    at = path.find(pattern, at);
  }
}

// The parent steps are resolved from the right; a run of them is passed over until a named segment
// is found to its left.
void resolve_parent_steps(std::string& path) {
  std::size_t start = path.size();
  while (path.size() >= 4) {
    start = std::min(start, path.size() - 4);
    const std::size_t q = path.rfind("/../", start);
    if (q == std::string::npos || q == 0) return;
    const std::size_t r = path.rfind('/', q - 1);
    if (r == std::string::npos) return;
    if (path.compare(r, 4, "/../") == 0) {
      start = r;
      continue;
    }
    path.erase(r, q + 3 - r);
    start = path.size();
  }
}

// A file of our own beside the output path, so that moving it over the output path stays in one folder.
std::string make_temporary_file(const std::string& output_path) {
  const std::string folder = parent_folder(output_path);
  const std::string prefix = folder.empty() ? "" : folder + "/";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = prefix + ".extracting-" + std::to_string(attempt) + ".tmp";
    if (platform::create_new_file(candidate)) return candidate;
    if (!platform::path_status(candidate).exists) break;  // the folder refuses files: no use trying on
  }
  return {};
}

}  // namespace

std::string compose_output_path(const std::string& destination, const std::string& name) {
  if (destination.empty()) return name;
  return destination + "/" + name;
}

bool names_windows_special_file(const std::string& name) {
  return any_component(name, [](const std::string& component) {
    return component.find(':') != std::string::npos || is_device_name(component);
  });
}

bool is_safe_entry_name(const std::string& name) {
  if (!name.empty() && is_separator(name[0])) return false;
  if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') return false;
  // The whole name is screened: a zero byte would cut it short where the file is opened.
  if (name.find('\0') != std::string::npos) return false;
  if (any_component(name, [](const std::string& component) { return component == ".."; })) return false;
  if (platform::has_windows_file_names() && names_windows_special_file(name)) return false;
  return true;
}

std::string parent_folder(const std::string& path) {
  const std::size_t last = path.find_last_of("/\\");
  if (last == std::string::npos) return {};
  return path.substr(0, last);
}

std::string normalize_folder_path(const std::string& path) {
  std::string result = path;
  std::replace(result.begin(), result.end(), '\\', '/');
  while (result.compare(0, 2, "./") == 0) result.erase(0, 2);
  // A "//" at the start is left alone, so a network path keeps its leading pair.
  replace_all_from(result, "//", 1, 1);
  replace_all_from(result, "/./", 0, 2);
  resolve_parent_steps(result);
  return result;
}

bool make_folders(const std::string& path) {
  const platform::PathStatus status = platform::path_status(path);
  if (status.is_folder && platform::can_write(path)) return true;
  const std::string full = normalize_folder_path(path);
  const std::string parent = parent_folder(full);
  if (!parent.empty()) {
    const platform::PathStatus parent_status = platform::path_status(parent);
    if (!parent_status.exists || (!parent_status.is_folder && !parent_status.is_regular_file)) {
      make_folders(parent);
    }
  }
  return platform::create_folder(full);
}

void prepare_output_folders(const std::string& output_path) { make_folders(parent_folder(output_path)); }

OutputFile::OutputFile(std::string output_path, std::string temporary_path)
    : output_path_(std::move(output_path)),
      temporary_path_(std::move(temporary_path)),
      stream_(temporary_path_, std::ios::out | std::ios::binary | std::ios::trunc) {}

OutputFile::~OutputFile() {
  if (committed_) return;
  stream_.close();
  platform::remove_file(temporary_path_);
}

bool OutputFile::is_open() const { return stream_.is_open(); }

bool OutputFile::write(const char* data, std::size_t size) {
  stream_.write(data, static_cast<std::streamsize>(size));
  return static_cast<bool>(stream_);
}

OutputFile::CommitResult OutputFile::commit() {
  stream_.close();
  if (stream_.fail()) return CommitResult::write_failed;
  if (!platform::replace_file(temporary_path_, output_path_)) return CommitResult::not_placed;
  committed_ = true;
  return CommitResult::committed;
}

std::unique_ptr<OutputFile> open_output_file(const std::string& output_path) {
  // A path that names a folder ends a folder entry here, as does a file the process may not write.
  if (output_path.empty() || is_separator(output_path.back())) return nullptr;
  const platform::PathStatus status = platform::path_status(output_path);
  if (status.is_folder || (status.exists && !platform::can_write(output_path))) return nullptr;
  std::string temporary_path = make_temporary_file(output_path);
  if (temporary_path.empty()) return nullptr;
  auto file = std::make_unique<OutputFile>(output_path, std::move(temporary_path));
  if (!file->is_open()) return nullptr;  // the destructor removes the temporary file
  return file;
}

void stamp_file_time(const std::string& output_path, std::uint32_t dos_datetime) {
  platform::set_file_times(output_path, dos_datetime);
}
