// The messages of the extraction's failures, in one place, each with its code and, for an entry's, its name. Callers match them as they
// stand, typos ("couln't", "openinginternal") and the code written unsigned included: docs/behaviour.md lists
// what is fixed.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_failure.h"

namespace archive {

// The file is missing, unreadable or not a zip archive.
ArchiveFailure loading_failure();
// A Windows destination that skips Windows' own reading of a path.
ArchiveFailure device_path_failure(const std::string& destination);
// A destination that is there and is no folder, or that cannot be made, so that no entry could go in.
ArchiveFailure destination_not_folder_failure(const std::string& destination);
ArchiveFailure destination_unmade_failure(const std::string& destination);
// A record of the central directory, or its place in the archive, cannot be read.
ArchiveFailure entry_info_failure();
// An entry does not open; minizip's code is written unsigned.
ArchiveFailure opening_failure(int code, const std::string& name);
// An encrypted entry whose check byte refuses the password: the opening message, with minizip's code for a
// failed check, since the byte is the high byte of the entry's CRC or of its time.
ArchiveFailure wrong_password_failure(const std::string& name);
// An entry's data ends badly when it is closed: a CRC that does not match, data cut short.
ArchiveFailure closing_failure(int code, const std::string& name);
// An entry's data breaks off while it is read.
ArchiveFailure reading_failure(int code, const std::string& name);
// An entry shares bytes with another one or with the central directory.
ArchiveFailure overlap_failure(const std::string& name);
// The output file cannot be written whole.
ArchiveFailure writing_failure(const std::string& name, const std::string& output_path);

// An entry asked for by its name: none of that name, a folder entry, a name that extraction refuses to write
// (too long to be looked up, or reaching outside the destination), or one that declares more bytes than the
// caller takes.
ArchiveFailure entry_not_found_failure(const std::string& name);
ArchiveFailure entry_is_folder_failure(const std::string& name);
ArchiveFailure entry_name_refused_failure(const std::string& name);
ArchiveFailure entry_too_big_failure(const std::string& name, std::uint64_t size, std::uint64_t most);

}  // namespace archive
