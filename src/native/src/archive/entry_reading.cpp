#include "archive/entry_reading.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "archive/archive_entries.h"
#include "archive/archive_messages.h"
#include "archive/entry_copy.h"
#include "archive/entry_names.h"
#include "archive/entry_sink.h"
#include "archive/open_archive.h"
#include "platform/platform.h"
#include "unzip.h"

namespace archive {
namespace {

// An entry's data in memory, in room that grows as the data comes and never past the declared size, so that
// a record that declares little cannot make it grow, nor one that declares much take room its data never fills.
class MemorySink : public EntrySink {
 public:
  MemorySink(std::uint64_t declared_size, const std::string& name) : declared_(declared_size), name_(name) {}

  bool write(const char* data, std::size_t size) override {
    if (size > declared_ - bytes_.size()) throw closing_failure(UNZ_CRCERROR, name_);
    if (bytes_.size() + size > bytes_.capacity()) {
      const std::uint64_t wanted = std::max<std::uint64_t>(2 * std::uint64_t{bytes_.capacity()}, bytes_.size() + size);
      bytes_.reserve(static_cast<std::size_t>(std::min(wanted, declared_)));
    }
    bytes_.append(data, size);
    return true;
  }

  CommitResult commit(std::uint32_t) override { return CommitResult::committed; }

  std::string take() { return std::move(bytes_); }

 private:
  std::uint64_t declared_;
  const std::string& name_;
  std::string bytes_;
};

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
  if (is_too_long_to_look_up(entry->stored_name_size) || !entry->name_decoded) throw entry_name_refused_failure(name);
  if (split_entry_name(name).file.empty()) throw entry_is_folder_failure(name);
  if (entry->size > max_bytes) throw entry_too_big_failure(name, entry->size, max_bytes);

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
