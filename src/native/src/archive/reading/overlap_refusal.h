// Refuses an archive whose entries share bytes with one another or with the central directory: many
// directory records pointing at one entry's data would turn a small file into an endless output.
#pragma once

#include <vector>

#include "archive/reading/archive_entries.h"
#include "platform/archive_file_access.h"
#include "unzip.h"

namespace archive {

// Throws overlap_failure, naming the first entry that meets bytes taken before it, when an entry to be read
// shares bytes with another one or with the central directory. Each position is read once, so equal names
// that all find their first entry are no overlap. With more than one thread, the entries' local headers are
// read on that many, each opening the handle's file for itself; the outcome is the same.
void refuse_overlapping_entries(unzFile handle, const std::vector<ArchiveEntry>& reads,
                                const platform::ArchiveFile& file, unsigned threads);

}  // namespace archive
