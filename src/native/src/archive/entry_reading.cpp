/*
 * Reads one entry into a string by the same copy_entry that serves other sinks, here with a
 * MemorySink. The archive is opened first, then the name asked for is checked, looked up in the
 * listed records and checked again by its record. Only an entry that passes these checks has the
 * handle moved to it and its data copied.
 */
#include "archive/entry_reading.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "archive/archive_messages.h"
#include "archive/reading/archive_entries.h"
#include "archive/reading/open_archive.h"
#include "archive/writing/entry_copy.h"
#include "archive/writing/entry_names.h"
#include "archive/writing/memory_sink.h"
#include "unzip.h"

namespace archive {
namespace {

// Compares whole names byte by byte, so case counts, and the earliest of repeated names wins. The
// pointer leads into the vector, which must outlive it unchanged.
const ArchiveEntry* first_named(const std::vector<ArchiveEntry>& entries, const std::string& name) {
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const ArchiveEntry& entry) { return entry.name == name; });
  return found != entries.end() ? &*found : nullptr;
}

}  // namespace

std::string read_entry(const FixedPath& archive_path, const std::string& name, const common::SecretText& password,
                       std::uint64_t max_bytes, ExtractionWatch& watch, const ExtractionSettings& settings) {
  watch.stop_if_asked();
  const std::optional<CheckedArchive> opened = open_checked_archive(archive_path.get());
  if (!opened) throw loading_failure();
  // By the name alone, as extraction passes such names over whatever the archive holds.
  if (is_too_long_to_look_up(name.size()) || !is_safe_entry_name(name)) throw entry_name_refused_failure(name);
  unzFile handle = opened->archive->handle.get();
  if (handle == nullptr) throw entry_not_found_failure(name);  // an archive without entries
  const std::vector<ArchiveEntry> entries = list_entries(handle);
  const ArchiveEntry* const entry = first_named(entries, name);
  if (entry == nullptr) throw entry_not_found_failure(name);
  // The record's stored name has a length of its own, so the check of the requested name above
  // does not cover it.
  if (is_too_long_to_look_up(entry->stored_name_size) || !entry->name_decoded) throw entry_name_refused_failure(name);
  if (split_entry_name(name).file.empty()) throw entry_is_folder_failure(name);
  // A declared size equal to max_bytes passes: with a limit of 100, 100 bytes are read and 101
  // refused.
  if (entry->size > max_bytes) throw entry_too_big_failure(name, entry->size, max_bytes);

  // Must come before the call below, which describes whichever entry the handle stands at.
  go_to_entry(handle, *entry);
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    throw entry_info_failure();
  }
  MemorySink sink(entry->size, name);
  watch.entering(name);
  const std::string in_memory;  // no output path
  const ExtractionCall call{*opened->file, entries, password, settings, in_memory};
  copy_entry(handle, info, *entry, call, sink, watch);
  return sink.take();
}

}  // namespace archive
