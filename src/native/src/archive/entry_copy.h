// An entry's data into its output file: read, decrypted and inflated by minizip, checked whole, then placed.
#pragma once

#include <string>

#include "archive/archive_entries.h"
#include "archive/extraction_settings.h"
#include "archive/output_file.h"
#include "common/secret_text.h"
#include "unzip.h"

namespace archive {

// Copies the current entry, whose record is info, into the file and places the file at its output path,
// when it can be placed. A failure throws its message, which names output_path when writing fails.
void copy_entry(unzFile handle, const unz_file_info64& info, const ArchiveEntry& entry,
                const common::SecretText& password, const ExtractionSettings& settings, OutputFile& file,
                const std::string& output_path);

}  // namespace archive
