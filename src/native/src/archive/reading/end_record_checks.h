// What minizip would read wrongly at an archive's end record, told apart when the archive is opened.
#pragma once

#include "unzip.h"

namespace archive {

// minizip looks for the end record everywhere but at offset 0, so it cannot open an archive that holds no
// entries and nothing before its end record: whether the file that the table reads is such an archive.
bool is_bare_end_record(const zlib_filefunc64_def& table);

// minizip reads the bytes missing at the end of a file as zeros, so an archive cut inside its end record
// would open as one without entries, or with the directory it names: whether the end record that minizip
// read lies whole in the file that the table reads, the handle's own.
bool end_record_is_whole(unzFile handle, const zlib_filefunc64_def& table);

}  // namespace archive
