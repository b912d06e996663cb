// How an extraction runs. open() opens the archive file once, by its path: every later reading, on any thread,
// goes through that open file (platform/archive_file_access), so a file renamed over the path meanwhile is never
// read. It has minizip read the end record and the central directory through a read cache
// (buffered_file_access), then refuses what minizip would misread there (end_record_checks).
// extract_all() then
//  1. lists the directory's records and keeps the entries to write: each safe name once, at its first
//     record (archive_entries);
//  2. refuses the archive, before anything is written, when one of those entries shares bytes with another
//     or with the central directory (overlap_refusal), the entries' local headers read on as many threads
//     as the pool below will have;
//  3. when there is an entry to write, makes and opens the destination, and refuses one that is no folder
//     or cannot be made; then, for each entry in the directory's order, enters its folders below the
//     destination, each opened by its name in the one above and never through a link (output_folders), and
//     opens its output file (entry_extraction);
//  4. copies the entry's data, decrypted and inflated by minizip, a big encrypted entry decrypted ahead on
//     a second thread (entry_copy, piece_read_ahead), into a temporary file that replaces the output file
//     once the entry is whole and its CRC matches (output_file).
// With many entries, threads write the entries after the first ahead of their turns, whole and checked, and
// place them where no earlier entry still to come meets their paths (staging_pool, path_meetings); at each
// entry's turn its file is moved into place unless it is there already, and steps 3 and 4 run only for an
// entry not written cleanly ahead, so that every outcome is the one above. The watch (extraction_watch) hears of
// every record and may stop the extraction between pieces.
// A failure throws its message (archive_messages); the entries written before it stay.
#include "archive/archive_extractor.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "archive/ahead/held_entry_watch.h"
#include "archive/ahead/staging_pool.h"
#include "archive/archive_failure.h"
#include "archive/archive_messages.h"
#include "archive/reading/archive_entries.h"
#include "archive/reading/open_archive.h"
#include "archive/reading/overlap_refusal.h"
#include "archive/writing/entry_extraction.h"
#include "archive/writing/entry_names.h"
#include "archive/writing/output_folders.h"
#include "common/failure_codes.h"
#include "platform/archive_file_access.h"
#include "unzip.h"

namespace archive {
namespace {

// A destination that can take no entry is refused: passing over every entry answered true with nothing written.
void open_destination(OutputFolders& folders, const std::string& destination) {
  switch (folders.open_destination()) {
    case OutputFolders::Destination::opened: return;
    case OutputFolders::Destination::not_a_folder: throw destination_not_folder_failure(destination);
    case OutputFolders::Destination::cannot_be_made: throw destination_unmade_failure(destination);
  }
}

// An entry written at its turn while the pool holds files ahead of it, which take their share of the disk, the
// inodes and the descriptors: an entry that meets a limit of them is written again once the pool is given up,
// its files ahead removed, and the call goes on as one thread, failing, or passing entries over, where one
// thread does.
void write_beside_pool(unzFile handle, const ArchiveEntry& entry, const ExtractionCall& call,
                       std::optional<StagingPool>& pool, OutputFolders& folders, ExtractionWatch& watch) {
  HeldEntryWatch held(watch);
  bool met_a_limit = false;
  try {
    go_to_entry(handle, entry);
    extract_entry(handle, entry, call, folders, held);
    met_a_limit = held.met_a_limit();
  } catch (const ArchiveFailure& failure) {
    pool->keep_entered(folders);
    if (std::strcmp(failure.code(), common::failure_code::write_failed) != 0) throw;
    met_a_limit = true;
  } catch (...) {
    pool->keep_entered(folders);
    throw;
  }
  pool->keep_entered(folders);
  if (met_a_limit) {
    pool.reset();
    held.try_again();
    go_to_entry(handle, entry);
    extract_entry(handle, entry, call, folders, held);
  }
  held.tell_end();
}

}  // namespace

ArchiveExtractor::ArchiveExtractor(std::string archive_path, common::SecretText password, ExtractionSettings settings)
    : archive_path_(std::move(archive_path)), password_(std::move(password)), settings_(settings) {}

ArchiveExtractor::~ArchiveExtractor() = default;

bool ArchiveExtractor::open() {
  close();
  std::optional<CheckedArchive> opened = open_checked_archive(archive_path_);
  if (!opened) return false;
  file_ = std::move(opened->file);
  archive_ = std::move(opened->archive);
  return true;
}

bool ArchiveExtractor::extract_all(const std::string& destination, ExtractionWatch& watch) {
  if (!archive_) throw std::logic_error("extract_all called on an archive that is not open");
  unzFile handle = archive_->handle.get();
  if (handle == nullptr) {
    watch.started(0, 0);
    return true;
  }

  const std::vector<ArchiveEntry> listed = list_entries(handle);
  const std::vector<ArchiveEntry> written = entries_to_write(listed, watch);
  std::uint64_t bytes = 0;
  for (const ArchiveEntry& entry : written) bytes += entry.size;
  watch.started(listed.size(), bytes);
  const unsigned threads = pool_size(settings_, written.size());
  const std::size_t readers = std::min<std::size_t>(threads, written.size() / settings_.headers_per_reader);
  refuse_overlapping_entries(handle, written, *file_, static_cast<unsigned>(readers));

  const ExtractionCall call{*file_, written, password_, settings_, destination};
  OutputFolders folders(destination);
  std::optional<StagingPool> pool;
  for (std::size_t index = 0; index < written.size(); ++index) {
    const ArchiveEntry& entry = written[index];
    watch.stop_if_asked();
    // Where the first entry made it before: after the archive is opened and its entries checked, and only
    // when there is an entry to write, so that a refused archive or one without entries makes nothing.
    if (index == 0) open_destination(folders, destination);
    if (pool && pool->place(index, entry, folders, watch)) continue;
    if (pool) {
      write_beside_pool(handle, entry, call, pool, folders, watch);
    } else {
      go_to_entry(handle, entry);
      extract_entry(handle, entry, call, folders, watch);
    }
    // The first entry is through, in the destination made before it, as the serial way has them.
    if (index == 0 && threads > 1) {
      pool.emplace(call, 1, folders, watch, threads);
    }
  }
  return true;
}

void ArchiveExtractor::close() {
  archive_.reset();
  file_.reset();
}

}  // namespace archive
