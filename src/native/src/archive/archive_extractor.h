// Unpacks a zip archive, stored or deflated entries with optional traditional PKWARE encryption, into a
// destination folder: the central directory is listed first, then each listed entry is written out.
#pragma once

#include <memory>
#include <string>

#include "archive/extraction_settings.h"
#include "archive/extraction_watch.h"
#include "common/secret_text.h"

namespace platform {
class ArchiveFile;
}

namespace archive {

struct OpenArchive;

class ArchiveExtractor {
 public:
  // Touches no file. The password applies to encrypted entries only; an empty one is the empty password.
  ArchiveExtractor(std::string archive_path, common::SecretText password, ExtractionSettings settings = {});
  ~ArchiveExtractor();
  ArchiveExtractor(const ArchiveExtractor&) = delete;
  ArchiveExtractor& operator=(const ArchiveExtractor&) = delete;

  // False when the file is missing, unreadable or not a zip archive.
  bool open();

  // Writes every entry that can be written under the destination and returns true. Entries that cannot be
  // placed (unsafe names, folders, read-only files) are passed over; a destination that is no folder or
  // cannot be made, found before the first entry to write, a failure reading the archive or writing a file
  // throw std::runtime_error with the message for the caller. The watch hears of every
  // record and may stop the extraction before any entry or piece of data (ExtractionStopped).
  bool extract_all(const std::string& destination, ExtractionWatch& watch);
  bool extract_all(const std::string& destination) {
    ExtractionWatch unwatched;
    return extract_all(destination, unwatched);
  }

  // Closes the archive if it is open; may be called any number of times.
  void close();

 private:
  std::string archive_path_;
  common::SecretText password_;
  ExtractionSettings settings_;
  // Opened once: every thread of the call reads this file, whatever the path names while the call runs.
  std::unique_ptr<platform::ArchiveFile> file_;
  std::unique_ptr<OpenArchive> archive_;  // reads file_
};

}  // namespace archive
