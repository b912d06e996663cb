// One entry on its way out: its folders entered, its output file opened, its data copied in.
#pragma once

#include <memory>
#include <string>

#include "archive/reading/archive_entries.h"
#include "archive/writing/entry_names.h"
#include "archive/writing/extraction_call.h"
#include "archive/writing/output_file.h"
#include "archive/writing/output_folders.h"
#include "unzip.h"

namespace archive {

// Enters the entry's folders, then opens its output file; none when the entry is passed over, with the
// reason, or when it is a folder entry, whose folder is then entered.
OpenedOutput prepare_output_file(OutputFolders& folders, const EntryPath& path);

// Writes the handle's current entry below the folders' destination, at output_path; an entry that cannot
// be placed there is passed over. Either way the watch hears of it. A failure throws its message.
void extract_entry(unzFile handle, const ArchiveEntry& entry, const ExtractionCall& call, OutputFolders& folders,
                   ExtractionWatch& watch);

}  // namespace archive
