#include "archive/writing/entry_extraction.h"

#include <vector>

#include "archive/archive_messages.h"
#include "archive/writing/entry_copy.h"
#include "platform/folder_handles.h"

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

OpenedOutput prepare_output_file(OutputFolders& folders, const EntryPath& path) {
  // A folder entry's folder is what the entry makes, so it is looked at again, unless the folders kept from
  // the entries before cannot have gone.
  bool look_again = path.file.empty() && !platform::open_folders_stay_in_place();
  while (true) {
    const bool entered = folders.enter(path.folders, look_again);
    if (entered && path.file.empty()) return {};
    OpenedOutput opened = entered ? open_output_file(temporary_file_folders(folders, look_again), path.file)
                                  : OpenedOutput{nullptr, folders.refusal()};
    if (opened.file || look_again || !folders.remembered()) return opened;
    // A folder kept from the entries before may have gone since: it is made again, as without the memory.
    look_again = true;
  }
}

void extract_entry(unzFile handle, const ArchiveEntry& entry, const ExtractionCall& call, OutputFolders& folders,
                   ExtractionWatch& watch) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    throw entry_info_failure();
  }
  const EntryPath path = split_entry_name(entry.name);
  const OpenedOutput opened = prepare_output_file(folders, path);
  if (opened.refusal) {
    watch.passed_over(entry.record, entry.name, *opened.refusal, entry.size);
    return;
  }
  if (!opened.file) {
    watch.written(entry.record, entry.name, entry.size);  // a folder entry ends at its folder
    return;
  }
  watch.entering(entry.name);
  if (copy_entry(handle, info, entry, call, *opened.file, watch)) {
    watch.written(entry.record, entry.name, entry.size);
  } else {
    watch.passed_over(entry.record, entry.name, PassOverReason::file_not_placed, entry.size);
  }
}

}  // namespace archive
