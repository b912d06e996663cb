// Refuses an archive whose entries share bytes with one another or with the central directory: many
// directory records pointing at one entry's data would turn a small file into an endless output.
#pragma once

#include <string>
#include <vector>

#include "archive/archive_entries.h"
#include "unzip.h"

namespace archive {

// Throws overlap_failure, naming the first entry that meets bytes taken before it, when an entry to be read
// shares bytes with another one or with the central directory. Each position is read once, so equal names
// that all find their first entry are no overlap. With more than one thread, the entries' local headers are
// read on that many, each opening the archive at the path for itself; the outcome is the same.
void refuse_overlapping_entries(unzFile handle, const std::vector<ArchiveEntry>& reads,
                                const std::string& archive_path, unsigned threads);

}  // namespace archive
