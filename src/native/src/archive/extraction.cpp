#include "archive/extraction.h"

#include "archive/archive_extractor.h"
#include "archive/archive_messages.h"
#include "archive/writing/path_separators.h"
#include "platform/paths.h"

namespace archive {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "\\?\C:\..." and "\\?\UNC\server\share\..." name a folder of a drive or a share as they are, which is how
// the module gives paths to the system anyway.
bool is_long_folder_path(const std::string& path) {
  if (path.compare(0, 4, "\\\\?\\") != 0) return false;
  const std::string rest = path.substr(4);
  if (rest.size() >= 3 && is_ascii_letter(rest[0]) && rest[1] == ':' && rest[2] == '\\') return true;
  return rest.size() >= 4 && (rest[0] == 'U' || rest[0] == 'u') && (rest[1] == 'N' || rest[1] == 'n') &&
         (rest[2] == 'C' || rest[2] == 'c') && rest[3] == '\\';
}

// Other device paths ("\\.\", "\\?\GLOBALROOT", volume names, "//?/") name devices, or volumes by names that
// no folder of the user's has: such a destination is refused, rather than reporting success for entries that
// went nowhere.
bool is_device_path(const std::string& path) {
  return platform::has_windows_file_names() && path.size() >= 4 && is_separator(path[0]) &&
         is_separator(path[1]) && (path[2] == '?' || path[2] == '.') && is_separator(path[3]) &&
         !is_long_folder_path(path);
}

}  // namespace

bool extract_archive(const FixedPath& archive_path, const FixedPath& destination, common::SecretText password,
                     ExtractionWatch& watch, const ExtractionSettings& settings) {
  const std::string& system_archive_path = archive_path.get();
  const std::string& system_destination = destination.get();
  if (is_device_path(destination.given())) throw device_path_failure(destination.given());
  ArchiveExtractor extractor(system_archive_path, std::move(password), settings);
  if (!extractor.open()) throw loading_failure();
  const bool extracted = extractor.extract_all(system_destination, watch);
  extractor.close();
  return extracted;
}

}  // namespace archive
