// One entry on its way out: its folders entered, its output file opened, its data copied in.
#pragma once

#include <memory>
#include <string>

#include "archive/archive_entries.h"
#include "archive/entry_names.h"
#include "archive/extraction_settings.h"
#include "archive/output_file.h"
#include "archive/output_folders.h"
#include "common/secret_text.h"
#include "unzip.h"

namespace archive {

// Enters the entry's folders, then opens its output file; none when the entry is passed over, with the
// reason, or when it is a folder entry, whose folder is then entered.
OpenedOutput prepare_output_file(OutputFolders& folders, const EntryPath& path);

// Writes the handle's current entry below the folders' destination, at output_path; an entry that cannot
// be placed there is passed over. Either way the watch hears of it. A failure throws its message.
void extract_entry(unzFile handle, const ArchiveEntry& entry, const std::string& output_path,
                   const common::SecretText& password, const ExtractionSettings& settings, OutputFolders& folders,
                   ExtractionWatch& watch);

// At its turn, moves the entry's file written ahead, the staged file `staged_name` in `staged_folder`, into
// its place and tells the watch; false when it cannot go there as it is, and the entry is to be written at its
// turn (extract_entry) after the staged file is removed.
bool place_staged_entry(OutputFolders& folders, const platform::Folder& staged_folder, const std::string& staged_name,
                        const ArchiveEntry& entry, ExtractionWatch& watch);

}  // namespace archive
