#include "archive/extraction.h"

#include "archive/archive_extractor.h"
#include "archive/archive_messages.h"
#include "archive/path_separators.h"
#include "platform/platform.h"

namespace archive {
namespace {

// "\\?\" and "\\.\" paths skip Windows' own reading of a path: they take no "/" and no "..", which the
// output paths are made of, and "\\.\" names devices. Such a destination is refused, rather than
// reporting success for entries that went nowhere.
bool is_device_path(const std::string& path) {
  return platform::has_windows_file_names() && path.size() >= 4 && is_separator(path[0]) &&
         is_separator(path[1]) && (path[2] == '?' || path[2] == '.') && is_separator(path[3]);
}

}  // namespace

bool extract_archive(const std::string& archive_path, const std::string& destination,
                     common::SecretText password, ExtractionWatch& watch) {
  const std::string narrow_archive_path = platform::utf8_to_narrow_path(archive_path);
  const std::string narrow_destination = platform::utf8_to_narrow_path(destination);
  if (is_device_path(narrow_destination)) {
    throw device_path_failure(narrow_destination);
  }
  ArchiveExtractor extractor(narrow_archive_path, std::move(password));
  if (!extractor.open()) throw loading_failure();
  const bool extracted = extractor.extract_all(narrow_destination, watch);
  extractor.close();
  return extracted;
}

}  // namespace archive
