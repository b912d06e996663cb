#include "archive/archive_listing.h"

#include "archive/archive_messages.h"
#include "archive/reading/archive_entries.h"
#include "archive/reading/open_archive.h"
#include "archive/writing/entry_names.h"
#include "platform/folder_handles.h"

namespace archive {
namespace {

constexpr std::uint16_t encrypted_flag = 0x0001;

}  // namespace

std::vector<ListedEntry> list_archive(const FixedPath& archive_path, const ExtractionWatch& watch) {
  watch.stop_if_asked();
  const std::optional<CheckedArchive> opened = open_checked_archive(archive_path.get());
  if (!opened) throw loading_failure();
  std::vector<ListedEntry> listed;
  // An archive without entries, which minizip cannot open, has no handle.
  if (opened->archive->handle == nullptr) return listed;
  const std::vector<ArchiveEntry> entries = list_entries(opened->archive->handle.get());
  watch.stop_if_asked();
  listed.reserve(entries.size());
  // Entries archived together mostly share their time, whose reading by the zone's rules is the costly part.
  std::optional<std::uint32_t> last_datetime;
  std::optional<std::int64_t> last_time;
  for (const ArchiveEntry& entry : entries) {
    if (entry.dos_datetime != last_datetime) {
      last_datetime = entry.dos_datetime;
      last_time = platform::milliseconds_of_dos_datetime(entry.dos_datetime);
    }
    listed.push_back({entry.name, entry.size, entry.compressed_size, entry.method, (entry.flags & encrypted_flag) != 0,
                      last_time, entry.crc, !entry.name.empty() && split_entry_name(entry.name).file.empty()});
  }
  return listed;
}

}  // namespace archive
