#include "archive/writing/output_folders.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "archive/writing/folder_step.h"
#include "platform/folder_handles.h"
#include "platform/paths.h"

namespace archive {
namespace {

void replace_all_from(std::string& path, const std::string& pattern, std::size_t from, std::size_t erase_count) {
  std::size_t at = path.find(pattern, from);
  while (at != std::string::npos) {
    path.erase(at, erase_count);
    at = path.find(pattern, at);
  }
}

// The parent steps are resolved from the right, quirks kept (docs/behaviour.md: a/../c stays as it is); a
// run of them is passed over until a named segment is found to its left.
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

}  // namespace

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
  // Every folder above full that is missing is created first, the topmost first, as a walk that calls
  // itself for each missing parent would do. The prefixes of a normalised path are normalised already,
  // so the path is normalised once and the walk is linear in its length, with no recursion.
  const std::string full = normalize_folder_path(path);
  const std::size_t longest = platform::longest_path();
  std::vector<std::size_t> lengths{full.size()};  // of the folders to create, the deepest first
  for (std::size_t end = full.size();;) {
    const std::size_t separator = end == 0 ? std::string::npos : full.find_last_of("/\\", end - 1);
    if (separator == std::string::npos || separator == 0) break;  // no parent, or the empty one
    end = separator;
    // A path the platform cannot take names nothing, so it is not asked about.
    if (end <= longest) {
      const platform::PathStatus parent_status = platform::path_status(full.substr(0, end));
      if (parent_status.exists && (parent_status.is_folder || parent_status.is_regular_file)) break;
    }
    lengths.push_back(end);
  }
  bool created = false;
  for (auto length = lengths.rbegin(); length != lengths.rend(); ++length) {
    // Past the limit no creation can succeed, nor can any below it.
    if (*length > longest) return false;
    created = platform::create_folder(full.substr(0, *length));
  }
  return created;
}

OutputFolders::Destination OutputFolders::open_destination() {
  // The destination is the caller's path, made as the caller wrote it.
  if (!destination_.empty()) make_folders(destination_);
  root_ = platform::Folder::open(destination_);
  if (root_.is_open()) return Destination::opened;
  const platform::PathStatus status = platform::path_status(destination_);
  return status.exists && !status.is_folder ? Destination::not_a_folder : Destination::cannot_be_made;
}

bool OutputFolders::enter(const std::vector<std::string>& names, bool look_again) {
  if (look_again) {
    chain_.clear();
    root_ = platform::Folder();
  }
  remembered_ = entered_ && root_.is_open();
  entered_ = true;
  if (!root_.is_open() && open_destination() != Destination::opened) return false;
  std::size_t kept = 0;
  while (kept < chain_.size() && kept < names.size() && chain_[kept].name == names[kept]) ++kept;
  chain_.resize(kept);
  std::size_t first_made = names.size();
  for (std::size_t level = kept; level < names.size(); ++level) {
    const bool parent_made = level > 0 && chain_[level - 1].made;
    EnteredFolder child = enter_child(at(level), names[level], parent_made ? Missing::make_first : Missing::make);
    if (!child.folder.is_open()) {
      // The folders on its way count as entered only where the entry goes.
      forget_made_from(first_made);
      chain_.resize(std::min(chain_.size(), kept));
      return false;
    }
    if (child.made) first_made = std::min(first_made, level);
    chain_.push_back({names[level], std::move(child.folder), child.made});
  }
  return true;
}

// The entry that needed them is passed over, so the folders made for it go again, the deepest first; one that
// holds anything by now stays.
void OutputFolders::forget_made_from(std::size_t level) {
  while (chain_.size() > level) {
    const std::string name = std::move(chain_.back().name);
    chain_.pop_back();  // Windows removes no folder that is held open
    at(chain_.size()).remove_child(name);
  }
}

}  // namespace archive
