#include "archive/overlap_refusal.h"

#include <cstdint>
#include <utility>

#include "archive/archive_messages.h"
#include "archive/covered_spans.h"
#include "common/assertions.h"
#include "unzip_layout.h"

namespace archive {
namespace {

constexpr ZPOS64_T local_header_fixed_size = 30;

// The bytes from the current entry's local header to the end of its data.
std::pair<ZPOS64_T, ZPOS64_T> current_entry_span(unzFile handle) {
  unz_file_info64 info{};
  ZPOS64_T local_header = 0;
  if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      unzGetCurrentFileHeaderOffset(handle, &local_header) != UNZ_OK) {
    throw entry_info_failure();
  }
  // Opened raw, the entry is neither decrypted nor inflated nor checked: this only reads its local header.
  // One that cannot be read still takes its fixed part, so that two records of different names pointing
  // at one header are refused as sharing it.
  if (unzOpenCurrentFile3(handle, nullptr, nullptr, 1, nullptr) != UNZ_OK) {
    const ZPOS64_T fixed_end = local_header > UINT64_MAX - local_header_fixed_size
                                   ? UINT64_MAX
                                   : local_header + local_header_fixed_size;
    return {local_header, fixed_end};
  }
  const ZPOS64_T data_start = unzGetCurrentFileZStreamPos64(handle);
  // Raw, the close checks nothing, so it cannot fail.
  const int closed = unzCloseCurrentFile(handle);
  ADDON_ASSERT(closed == UNZ_OK);
  // A declared size past the end of the number range reaches the directory all the same.
  const ZPOS64_T size = info.compressed_size;
  return {local_header, size > UINT64_MAX - data_start ? UINT64_MAX : data_start + size};
}

}  // namespace

// As Info-ZIP's unzip does since its fix for overlapped components.
void refuse_overlapping_entries(unzFile handle, const std::vector<ArchiveEntry>& reads) {
  ZPOS64_T directory_start = 0, end_record = 0, end_record_size = 0;
  if (unzGetArchiveLayout(handle, &directory_start, &end_record, &end_record_size) != UNZ_OK) {
    throw entry_info_failure();
  }
  CoveredSpans covered;
  const bool directory_added = covered.add(directory_start, UINT64_MAX);
  ADDON_ASSERT(directory_added);  // the first span meets nothing
  for (const ArchiveEntry& entry : reads) {
    go_to_entry(handle, entry);
    const auto [begin, end] = current_entry_span(handle);
    if (!covered.add(begin, end)) throw overlap_failure(entry.name);
  }
}

}  // namespace archive
