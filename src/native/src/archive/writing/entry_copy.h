// An entry's data into its output file: read, decrypted and inflated by minizip, checked whole, then placed.
#pragma once

#include <string>

#include "archive/extraction_watch.h"
#include "archive/reading/archive_entries.h"
#include "archive/writing/entry_sink.h"
#include "archive/writing/extraction_call.h"
#include "unzip.h"

namespace archive {

// Copies the current entry, whose record is info, into the sink and commits it (an output file is placed at
// its output path); false when it cannot be placed there. A failure throws its message, which names the
// entry's output path when writing fails. The watch hears of each piece and may stop the copy before any.
bool copy_entry(unzFile handle, const unz_file_info64& info, const ArchiveEntry& entry, const ExtractionCall& call,
                EntrySink& sink, ExtractionWatch& watch);

}  // namespace archive
