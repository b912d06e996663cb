// The messages of the extraction's failures, in one place. Callers match them as they stand, typos
// ("couln't", "openinginternal") and the code written unsigned included: docs/behaviour.md lists what is fixed.
#pragma once

#include <stdexcept>
#include <string>

namespace archive {

// The file is missing, unreadable or not a zip archive.
std::runtime_error loading_failure();
// A Windows destination that skips Windows' own reading of a path.
std::runtime_error device_path_failure(const std::string& destination);
// A record of the central directory, or its place in the archive, cannot be read.
std::runtime_error entry_info_failure();
// An entry does not open; minizip's code is written unsigned.
std::runtime_error opening_failure(int code, const std::string& name);
// An entry's data ends badly when it is closed: a CRC that does not match, data cut short.
std::runtime_error closing_failure(int code, const std::string& name);
// An entry's data breaks off while it is read.
std::runtime_error reading_failure(int code, const std::string& name);
// An entry shares bytes with another one or with the central directory.
std::runtime_error overlap_failure(const std::string& name);
// The output file cannot be written whole.
std::runtime_error writing_failure(const std::string& name, const std::string& output_path);

}  // namespace archive
