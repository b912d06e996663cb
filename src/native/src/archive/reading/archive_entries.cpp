#include "archive/reading/archive_entries.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "archive/archive_messages.h"
#include "archive/reading/stored_entry_name.h"
#include "archive/writing/entry_names.h"

namespace archive {
namespace {

constexpr std::size_t name_buffer_size = 256;
constexpr std::size_t extra_buffer_size = 65535;  // the most a record's extra fields can hold

}  // namespace

bool is_too_long_to_look_up(std::size_t stored_name_size) { return stored_name_size >= name_buffer_size; }

std::vector<ArchiveEntry> list_entries(unzFile handle) {
  std::vector<ArchiveEntry> entries;
  // The walk ends where the directory's size says (the patched unzip.c), not at the end record's count.
  std::vector<char> extra(extra_buffer_size);
  int step = unzGoToFirstFile(handle);
  while (step == UNZ_OK) {
    unz_file_info64 info{};
    char name[name_buffer_size];
    if (unzGetCurrentFileInfo64(handle, &info, name, name_buffer_size, extra.data(), extra_buffer_size, nullptr,
                                0) != UNZ_OK) {
      throw entry_info_failure();
    }
    // A name that fills the buffer comes back without a terminator, so its length is taken from the record.
    StoredEntryName stored =
        stored_entry_name(std::string(name, std::min<std::size_t>(info.size_filename, name_buffer_size)),
                          static_cast<std::uint16_t>(info.flag), extra.data(),
                          std::min<std::size_t>(info.size_file_extra, extra_buffer_size));
    unz64_file_pos position{};
    if (unzGetFilePos64(handle, &position) != UNZ_OK) throw entry_info_failure();
    // Decoded once, here: every rule and every message after this works on the decoded name.
    std::optional<std::string> decoded = decoded_entry_name(stored);
    ArchiveEntry entry{decoded ? std::move(*decoded) : std::move(stored.bytes),
                       static_cast<std::uint32_t>(info.dosDate), position, entries.size(), info.uncompressed_size,
                       info.compressed_size, static_cast<std::uint32_t>(info.crc),
                       static_cast<std::uint16_t>(info.compression_method),
                       static_cast<std::uint16_t>(info.flag)};
    entry.stored_name_size = info.size_filename;
    entry.name_decoded = decoded.has_value();
    entries.push_back(std::move(entry));
    step = unzGoToNextFile(handle);
  }
  if (step != UNZ_END_OF_LIST_OF_FILE) throw entry_info_failure();
  return entries;
}

// Finding each name again by scanning the directory would cost the square of the entry count; each name's
// first record is kept instead, so the first of two equal names wins as before. Each name is written once,
// from that record's data: writing a later record of the name again would give the same file, but many such
// records on one big entry would cost the writing of it many times over. The time is the last record's, which
// the file kept when each was written.
std::vector<ArchiveEntry> entries_to_write(const std::vector<ArchiveEntry>& entries, ExtractionWatch& watch) {
  std::vector<ArchiveEntry> written;
  std::unordered_map<std::string, std::size_t> written_at;
  for (const ArchiveEntry& entry : entries) {
    if (is_too_long_to_look_up(entry.stored_name_size)) {
      watch.passed_over(entry.record, entry.name, PassOverReason::name_too_long, 0);
      continue;
    }
    if (!entry.name_decoded) {
      watch.passed_over(entry.record, entry.name, PassOverReason::name_not_decodable, 0);
      continue;
    }
    if (!is_safe_entry_name(entry.name)) {
      watch.passed_over(entry.record, entry.name, PassOverReason::unsafe_name, 0);
      continue;
    }
    const auto [place, first] = written_at.emplace(entry.name, written.size());
    if (first) {
      written.push_back(entry);
    } else {
      written[place->second].dos_datetime = entry.dos_datetime;
      watch.passed_over(entry.record, entry.name, PassOverReason::repeated_name, 0);
    }
  }
  return written;
}

void go_to_entry(unzFile handle, const ArchiveEntry& entry) {
  unz64_file_pos position = entry.position;
  if (unzGoToFilePos64(handle, &position) != UNZ_OK) throw entry_info_failure();
}

}  // namespace archive
