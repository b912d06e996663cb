#include "archive/entry_extraction.h"

#include <vector>

#include "archive/archive_messages.h"
#include "archive/entry_copy.h"
#include "platform/platform.h"

namespace archive {
namespace {

// The folders that may hold the temporary file, from the highest to the innermost: the innermost alone, or
// with beyond_its_folder every folder entered.
std::vector<const platform::Folder*> temporary_file_folders(const OutputFolders& folders, bool beyond_its_folder) {
  std::vector<const platform::Folder*> chain;
  for (std::size_t level = beyond_its_folder ? 0 : folders.depth(); level <= folders.depth(); ++level) {
    chain.push_back(&folders.at(level));
  }
  return chain;
}

}  // namespace

std::unique_ptr<OutputFile> prepare_output_file(OutputFolders& folders, const EntryPath& path) {
  // A folder entry's folder is what the entry makes, so it is always looked at.
  bool look_again = path.file.empty();
  while (true) {
    const bool entered = folders.enter(path.folders, look_again);
    if (entered && path.file.empty()) return nullptr;
    std::unique_ptr<OutputFile> file =
        entered ? open_output_file(temporary_file_folders(folders, look_again), path.file) : nullptr;
    if (file || look_again || !folders.remembered()) return file;
    // A folder kept from the entries before may have gone since: it is made again, as without the memory.
    look_again = true;
  }
}

void extract_entry(unzFile handle, const ArchiveEntry& entry, const std::string& output_path,
                   const common::SecretText& password, const ExtractionSettings& settings, OutputFolders& folders) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    throw entry_info_failure();
  }
  const std::unique_ptr<OutputFile> file = prepare_output_file(folders, split_entry_name(entry.name));
  if (!file) return;  // folder entries end here
  copy_entry(handle, info, entry, password, settings, *file, output_path);
}

}  // namespace archive
