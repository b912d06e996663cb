#include "archive/ahead/path_meetings.h"

#include "archive/writing/entry_names.h"

namespace archive {
namespace {

// Bytes beyond ASCII fold by tables that differ between file systems, a "~" may be part of a short name that
// Windows also knows the folder or file by, and Windows drops a name's trailing dots and spaces.
bool may_fold_unknown(const std::string& name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '~') return true;
  }
  return !name.empty() && (name.back() == '.' || name.back() == ' ');
}

void append_folded(std::string& key, const std::string& name) {
  if (!key.empty()) key += '/';
  for (const char c : name) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

PathMeetings::PathMeetings(const std::vector<ArchiveEntry>& entries) : awaited_(entries.size(), none) {
  folder_starts_.reserve(entries.size() + 1);
  std::size_t barrier = none;  // the last entry whose name may fold in unknown ways
  std::string key;
  std::string spelling;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    folder_starts_.push_back(folder_ids_.size());
    std::size_t awaited = barrier;
    const auto await = [&awaited](std::size_t other) {
      if (other != none && (awaited == none || other > awaited)) awaited = other;
    };
    const EntryPath path = split_entry_name(entries[index].name);
    bool unknown = false;
    key.clear();
    spelling.clear();
    for (const std::string& name : path.folders) {
      unknown = unknown || may_fold_unknown(name);
      append_folded(key, name);
      if (!spelling.empty()) spelling += '/';
      spelling += name;
      Key& folder = keys_[key];
      await(folder.last_file);
      if (folder.spelling.empty()) {
        folder.spelling = spelling;
      } else if (folder.spelling != spelling) {
        await(folder.last_folder);
      }
      folder.last_folder = index;
      const auto [id, added] = folders_.try_emplace(spelling, folder_count_);
      if (added) ++folder_count_;
      folder_ids_.push_back(id->second);
    }
    if (!path.file.empty()) {
      unknown = unknown || may_fold_unknown(path.file);
      append_folded(key, path.file);
      Key& file = keys_[key];
      await(file.last_file);
      await(file.last_folder);
      file.last_file = index;
    }
    if (unknown) {
      if (index > 0) await(index - 1);
      barrier = index;
    }
    awaited_[index] = awaited;
  }
  folder_starts_.push_back(folder_ids_.size());
}

std::size_t PathMeetings::folder_id(const std::string& spelling) const {
  const auto found = folders_.find(spelling);
  return found == folders_.end() ? none : found->second;
}

}  // namespace archive
