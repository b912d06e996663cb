#include "archive/archive_messages.h"

#include <cstdint>

namespace archive {

std::runtime_error loading_failure() { return std::runtime_error("Error loading zip file!"); }

std::runtime_error device_path_failure(const std::string& destination) {
  return std::runtime_error("Error, the destination '" + destination + "' is a device path");
}

std::runtime_error entry_info_failure() { return std::runtime_error("Error, couln't get the current entry info"); }

std::runtime_error opening_failure(int code, const std::string& name) {
  return std::runtime_error("Error " + std::to_string(static_cast<std::uint32_t>(code)) +
                            " opening internal file '" + name + "' in zip");
}

std::runtime_error closing_failure(int code, const std::string& name) {
  return std::runtime_error("Error " + std::to_string(code) + " openinginternal file '" + name + "' in zip");
}

std::runtime_error reading_failure(int code, const std::string& name) {
  return std::runtime_error("Error " + std::to_string(code) + " reading internal file '" + name + "' in zip");
}

std::runtime_error overlap_failure(const std::string& name) {
  return std::runtime_error("Error overlapping internal file '" + name + "' in zip");
}

std::runtime_error writing_failure(const std::string& name, const std::string& output_path) {
  return std::runtime_error("Error writing internal file '" + name + "' in zip to '" + output_path + "'");
}

}  // namespace archive
