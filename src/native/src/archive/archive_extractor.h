// Unpacks a zip archive, stored or deflated entries with optional traditional PKWARE encryption, into a
// destination folder: the central directory is listed first, then each listed entry is written out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace archive {

// The defaults are the product's; tests and fuzzing lower them to reach with small archives what the product
// does only with big ones.
struct ExtractionSettings {
  // From this much encrypted data on, an entry is decrypted on a second thread while it is inflated. A thread
  // takes some 50 microseconds to start and join in Linux but nearly 2 ms under wine, while decrypting 1 MiB
  // takes about 8 ms: below that the gain would be lost in the 32-bit Windows host.
  std::uint64_t read_ahead_threshold = std::uint64_t{1} << 20;
};

class ArchiveExtractor {
 public:
  // Touches no file. The password applies to encrypted entries only; an empty one is the empty password.
  ArchiveExtractor(std::string archive_path, std::string password, ExtractionSettings settings = {});
  ~ArchiveExtractor();
  ArchiveExtractor(const ArchiveExtractor&) = delete;
  ArchiveExtractor& operator=(const ArchiveExtractor&) = delete;

  // False when the file is missing, unreadable or not a zip archive.
  bool open();

  // Writes every entry that can be written under the destination and returns true. Entries that cannot be
  // placed (unsafe names, folders, read-only files) are passed over; a failure reading the archive or
  // writing a file throws std::runtime_error with the message for the caller.
  bool extract_all(const std::string& destination);

  // Closes the archive if it is open; may be called any number of times.
  void close();

 private:
  struct OpenArchive;
  std::string archive_path_;
  std::string password_;
  ExtractionSettings settings_;
  std::unique_ptr<OpenArchive> archive_;
};

}  // namespace archive
