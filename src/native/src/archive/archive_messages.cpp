/*
 * Builds the extraction's failures as values and throws none of them itself: the caller writes the
 * throw, as read_entry does. Each function joins a failure code to its text, and those about an
 * entry also pass the entry's name separately, so that it need not be cut out of the text. Opening
 * failures and wrong passwords share one text builder and differ in their failure code.
 */
#include "archive/archive_messages.h"

#include <cstdint>

#include "common/failure_codes.h"
#include "unzip.h"

namespace archive {

namespace code = common::failure_code;

ArchiveFailure loading_failure() { return ArchiveFailure(code::archive_unreadable, "Error loading zip file!"); }

// The text goes in as it comes: extract_archive passes the path as its caller gave it, not the
// system's form.
ArchiveFailure device_path_failure(const std::string& destination) {
  return ArchiveFailure(code::device_path, "Error, the destination '" + destination + "' is a device path");
}

ArchiveFailure destination_not_folder_failure(const std::string& destination) {
  return ArchiveFailure(code::destination_not_folder, "Error, the destination '" + destination + "' is not a folder");
}

ArchiveFailure destination_unmade_failure(const std::string& destination) {
  return ArchiveFailure(code::destination_unmade, "Error, the destination '" + destination + "' cannot be made");
}

ArchiveFailure entry_info_failure() {
  return ArchiveFailure(code::directory_unreadable, "Error, couln't get the current entry info");
}

namespace {

// The cast turns minizip's negative codes into large numbers: UNZ_CRCERROR, -105, is written as
// 4294967191.
std::string opening_message(int code, const std::string& name) {
  return "Error " + std::to_string(static_cast<std::uint32_t>(code)) + " opening internal file '" + name +
         "' in zip";
}

}  // namespace

ArchiveFailure opening_failure(int code, const std::string& name) {
  // The parameter does not hide the namespace alias of the same name, since a name before :: is
  // looked up among namespaces and types only.
  return ArchiveFailure(code::entry_unreadable, opening_message(code, name), name);
}

ArchiveFailure wrong_password_failure(const std::string& name) {
  return ArchiveFailure(code::wrong_password, opening_message(UNZ_CRCERROR, name), name);
}

ArchiveFailure closing_failure(int code, const std::string& name) {
  // The code keeps its sign here, unlike in opening_message: -105 is written as "-105".
  return ArchiveFailure(code::entry_check,
                      "Error " + std::to_string(code) + " openinginternal file '" + name + "' in zip", name);
}

ArchiveFailure reading_failure(int code, const std::string& name) {
  return ArchiveFailure(code::entry_unreadable,
                      "Error " + std::to_string(code) + " reading internal file '" + name + "' in zip", name);
}

ArchiveFailure overlap_failure(const std::string& name) {
  return ArchiveFailure(code::entry_overlap, "Error overlapping internal file '" + name + "' in zip", name);
}

ArchiveFailure writing_failure(const std::string& name, const std::string& output_path) {
  // The output path stands in the text alone, while the name is also passed separately.
  return ArchiveFailure(code::write_failed,
                      "Error writing internal file '" + name + "' in zip to '" + output_path + "'", name);
}

ArchiveFailure entry_not_found_failure(const std::string& name) {
  return ArchiveFailure(code::entry_not_found, "Error, no internal file '" + name + "' in zip", name);
}

ArchiveFailure entry_is_folder_failure(const std::string& name) {
  return ArchiveFailure(code::entry_is_folder, "Error, the internal file '" + name + "' in zip is a folder", name);
}

ArchiveFailure entry_name_refused_failure(const std::string& name) {
  return ArchiveFailure(code::entry_name_refused,
                        "Error, the internal file '" + name + "' in zip has a name that is not extracted", name);
}

// With size 2000 and most 1000 the text says "holds 2000 bytes, more than 1000"; read_entry lets a
// size equal to the limit through.
ArchiveFailure entry_too_big_failure(const std::string& name, std::uint64_t size, std::uint64_t most) {
  return ArchiveFailure(code::entry_too_big,
                        "Error, the internal file '" + name + "' in zip holds " + std::to_string(size) +
                            " bytes, more than " + std::to_string(most),
                        name);
}

}  // namespace archive
