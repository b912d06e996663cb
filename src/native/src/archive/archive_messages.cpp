#include "archive/archive_messages.h"

#include <cstdint>

#include "common/failure_codes.h"
#include "unzip.h"

namespace archive {

namespace code = common::failure_code;
using common::CodedFailure;

CodedFailure loading_failure() { return CodedFailure(code::archive_unreadable, "Error loading zip file!"); }

CodedFailure device_path_failure(const std::string& destination) {
  return CodedFailure(code::device_path, "Error, the destination '" + destination + "' is a device path");
}

CodedFailure destination_not_folder_failure(const std::string& destination) {
  return CodedFailure(code::destination_not_folder, "Error, the destination '" + destination + "' is not a folder");
}

CodedFailure destination_unmade_failure(const std::string& destination) {
  return CodedFailure(code::destination_unmade, "Error, the destination '" + destination + "' cannot be made");
}

CodedFailure entry_info_failure() {
  return CodedFailure(code::directory_unreadable, "Error, couln't get the current entry info");
}

namespace {

std::string opening_message(int code, const std::string& name) {
  return "Error " + std::to_string(static_cast<std::uint32_t>(code)) + " opening internal file '" + name +
         "' in zip";
}

}  // namespace

CodedFailure opening_failure(int code, const std::string& name) {
  return CodedFailure(code::entry_unreadable, opening_message(code, name));
}

CodedFailure wrong_password_failure(const std::string& name) {
  return CodedFailure(code::wrong_password, opening_message(UNZ_CRCERROR, name));
}

CodedFailure closing_failure(int code, const std::string& name) {
  return CodedFailure(code::entry_check,
                      "Error " + std::to_string(code) + " openinginternal file '" + name + "' in zip");
}

CodedFailure reading_failure(int code, const std::string& name) {
  return CodedFailure(code::entry_unreadable,
                      "Error " + std::to_string(code) + " reading internal file '" + name + "' in zip");
}

CodedFailure overlap_failure(const std::string& name) {
  return CodedFailure(code::entry_overlap, "Error overlapping internal file '" + name + "' in zip");
}

CodedFailure writing_failure(const std::string& name, const std::string& output_path) {
  return CodedFailure(code::write_failed,
                      "Error writing internal file '" + name + "' in zip to '" + output_path + "'");
}

}  // namespace archive
