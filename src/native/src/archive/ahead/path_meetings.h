// Where the paths of an archive's entries meet, found from their names before anything is written, so that
// entries placed out of the archive's order end as they would in it. Two paths meet where one entry's file is
// another's file or one of the folders on its way, where two entries spell a folder differently (the spelling
// that makes the folder is the one it keeps), and anywhere for a name that a file system may fold in ways not
// known here. Names are compared with ASCII letters folded, as a file system that ignores case compares them.
//
// Thread contract: made before the pool's threads start, then read by all of them and the turn at once; nothing
// changes it, so nothing guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/reading/archive_entries.h"

namespace archive {

class PathMeetings {
 public:
  static constexpr std::size_t none = SIZE_MAX;

  explicit PathMeetings(const std::vector<ArchiveEntry>& entries);

  // The last entry before this one whose path meets its own; none when no earlier path does.
  std::size_t awaited(std::size_t index) const { return awaited_[index]; }

  // The folders on the entry's way, from the highest, as ids that name each folder once by its spelling: two
  // spellings that a file system folds together have two ids.
  const std::uint32_t* folders_begin(std::size_t index) const { return folder_ids_.data() + folder_starts_[index]; }
  const std::uint32_t* folders_end(std::size_t index) const {
    return folder_ids_.data() + folder_starts_[index + 1];
  }

  // The id of the folder that this path from the destination ("/" between its names) leads to, spelled so;
  // none when no entry's way has it.
  std::size_t folder_id(const std::string& spelling) const;

  std::size_t folder_count() const { return folder_count_; }
  std::size_t entry_count() const { return awaited_.size(); }

 private:
  // A path with its letters folded.
  struct Key {
    std::size_t last_file = none;    // the last entry with a file under the key
    std::size_t last_folder = none;  // the last entry with a folder there on its way
    std::string spelling;            // of the first entry with a folder there; empty before
  };
  std::vector<std::size_t> awaited_;
  std::vector<std::size_t> folder_starts_;
  std::vector<std::uint32_t> folder_ids_;
  std::unordered_map<std::string, Key> keys_;
  std::unordered_map<std::string, std::uint32_t> folders_;  // by spelling
  std::uint32_t folder_count_ = 0;
};

}  // namespace archive
