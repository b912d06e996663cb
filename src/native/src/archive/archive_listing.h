// An archive's central directory as a caller sees it, without extracting anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/extraction_watch.h"
#include "archive/fixed_path.h"

namespace archive {

struct ListedEntry {
  std::string name;  // as extraction reads it (ArchiveEntry)
  std::uint64_t size;
  std::uint64_t compressed_size;
  std::uint16_t method;
  bool encrypted;
  // The last-write time that extraction gives the entry's file, in milliseconds since 1970 UTC; none for an
  // impossible date, which extraction leaves unset.
  std::optional<std::int64_t> time;
  std::uint32_t crc;
  bool folder;  // a name that extraction makes a folder of
};

// Every record of the central directory, in its order, of the archive at the path. The failures are
// extraction's: "Error loading zip file!" for a file that is missing, unreadable or not a zip archive, and
// "Error, couln't get the current entry info" for a directory that cannot be read. The watch may stop the
// listing before it opens the archive and after it has read the directory.
std::vector<ListedEntry> list_archive(const FixedPath& archive_path, const ExtractionWatch& watch);

}  // namespace archive
