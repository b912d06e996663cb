// The messages of the extraction's failures, in one place, each with its code. Callers match them as they
// stand, typos ("couln't", "openinginternal") and the code written unsigned included: docs/behaviour.md lists
// what is fixed.
#pragma once

#include <string>

#include "common/coded_failure.h"

namespace archive {

// The file is missing, unreadable or not a zip archive.
common::CodedFailure loading_failure();
// A Windows destination that skips Windows' own reading of a path.
common::CodedFailure device_path_failure(const std::string& destination);
// A destination that is there and is no folder, or that cannot be made, so that no entry could go in.
common::CodedFailure destination_not_folder_failure(const std::string& destination);
common::CodedFailure destination_unmade_failure(const std::string& destination);
// A record of the central directory, or its place in the archive, cannot be read.
common::CodedFailure entry_info_failure();
// An entry does not open; minizip's code is written unsigned.
common::CodedFailure opening_failure(int code, const std::string& name);
// An encrypted entry whose check byte refuses the password: the opening message, with minizip's code for a
// failed check, since the byte is the high byte of the entry's CRC or of its time.
common::CodedFailure wrong_password_failure(const std::string& name);
// An entry's data ends badly when it is closed: a CRC that does not match, data cut short.
common::CodedFailure closing_failure(int code, const std::string& name);
// An entry's data breaks off while it is read.
common::CodedFailure reading_failure(int code, const std::string& name);
// An entry shares bytes with another one or with the central directory.
common::CodedFailure overlap_failure(const std::string& name);
// The output file cannot be written whole.
common::CodedFailure writing_failure(const std::string& name, const std::string& output_path);

}  // namespace archive
