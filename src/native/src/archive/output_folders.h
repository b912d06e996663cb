// Creating the folders that an output path needs.
#pragma once

#include <string>
#include <unordered_set>

namespace archive {

// Everything before the last separator; empty when there is none.
std::string parent_folder(const std::string& path);

// The folder path with "/" separators, without "./" and "//" steps, and with parent steps resolved.
std::string normalize_folder_path(const std::string& path);

// Creates the folder and every missing folder above it; true when the last creation succeeded or the
// folder was already there and writable.
bool make_folders(const std::string& path);

// The folders that output paths need, for one extraction. A folder made or found writable for one entry
// is not looked at again for the entries after it: thousands of entries share a few folders.
class OutputFolders {
 public:
  // Creates the folders that the output path needs, unless this extraction made or found them already.
  // Returns whether it relied on that memory.
  bool prepare(const std::string& output_path);

  // Forgets the output path's folder, so that the next prepare looks at it again: it may have been removed
  // since.
  void forget(const std::string& output_path);

 private:
  std::unordered_set<std::string> ready_;
};

}  // namespace archive
