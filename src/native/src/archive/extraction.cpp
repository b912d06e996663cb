#include "archive/extraction.h"

#include <stdexcept>

#include "archive/archive_extractor.h"
#include "config/scrambled_text.h"
#include "platform/platform.h"

namespace archive {

bool extract_archive(const std::string& archive_path, const std::string& destination,
                     const std::string& password) {
  const std::string narrow_archive_path = platform::utf8_to_narrow_path(archive_path);
  const std::string narrow_destination = platform::utf8_to_narrow_path(destination);
  ArchiveExtractor extractor(narrow_archive_path, password);
  if (!extractor.open()) throw std::runtime_error("Error loading zip file!");
  const bool extracted = extractor.extract_all(narrow_destination);
  extractor.close();
  return extracted;
}

std::string builtin_password_texts() {
  std::string password(config::builtin_password_prefix_text());
  password += config::builtin_password_core_text();
  return password;
}

}  // namespace archive
