// What one call writes every entry with, at the turns and on every thread of the pool alike: one record,
// passed whole, read by all those threads at once and changed by none while they run.
#pragma once

#include <string>
#include <vector>

#include "archive/extraction_settings.h"
#include "archive/reading/archive_entries.h"
#include "archive/writing/entry_names.h"
#include "common/secret_text.h"
#include "platform/archive_file_access.h"

namespace archive {

struct ExtractionCall {
  const platform::ArchiveFile& archive_file;  // the call's open archive, which every thread reads
  const std::vector<ArchiveEntry>& entries;   // those to write, in the central directory's order
  const common::SecretText& password;         // for the encrypted entries
  const ExtractionSettings& settings;
  const std::string& destination;  // as the caller wrote it; empty where entries are read into memory

  // The entry's path as a message names it.
  std::string output_path(const ArchiveEntry& entry) const { return compose_output_path(destination, entry.name); }
};

}  // namespace archive
