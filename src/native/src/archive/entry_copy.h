// An entry's data into its output file: read, decrypted and inflated by minizip, checked whole, then placed.
#pragma once

#include <string>

#include "archive/archive_entries.h"
#include "archive/extraction_settings.h"
#include "archive/extraction_watch.h"
#include "archive/entry_sink.h"
#include "common/secret_text.h"
#include "unzip.h"

namespace archive {

// Copies the current entry, whose record is info, into the sink and commits it (an output file is placed at
// its output path); false when it cannot be placed there. A failure throws its message, which names
// output_path when writing fails. The watch hears of each piece and may stop the copy before any.
bool copy_entry(unzFile handle, const unz_file_info64& info, const ArchiveEntry& entry,
                const common::SecretText& password, const ExtractionSettings& settings, EntrySink& sink,
                const std::string& output_path, ExtractionWatch& watch);

}  // namespace archive
