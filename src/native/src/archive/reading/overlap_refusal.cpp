#include "archive/reading/overlap_refusal.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "archive/archive_messages.h"
#include "archive/reading/covered_spans.h"
#include "archive/reading/open_archive.h"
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

struct EntrySpan {
  ZPOS64_T begin = 0;
  ZPOS64_T end = 0;
  std::exception_ptr failure;  // what reading the entry's record or local header threw
};

// The spans of entries [from, to), up to the first whose record or header cannot be read.
void find_spans(unzFile handle, const std::vector<ArchiveEntry>& reads, std::size_t from, std::size_t to,
                std::vector<EntrySpan>& spans) {
  for (std::size_t index = from; index < to; ++index) {
    try {
      go_to_entry(handle, reads[index]);
      std::tie(spans[index].begin, spans[index].end) = current_entry_span(handle);
    } catch (...) {
      spans[index].failure = std::current_exception();
      return;
    }
  }
}

// Reading the local headers is what takes the time; with threads, each reads a share of them through a handle
// of its own, and a share whose handle or thread cannot be had is read through the caller's handle.
std::vector<EntrySpan> all_spans(unzFile handle, const std::vector<ArchiveEntry>& reads,
                                 const platform::ArchiveFile& file, unsigned threads) {
  std::vector<EntrySpan> spans(reads.size());
  const std::size_t shares = std::max<std::size_t>(1, std::min<std::size_t>(threads, reads.size()));
  const auto share_start = [&](std::size_t share) { return reads.size() * share / shares; };
  std::vector<char> share_read(shares, 0);
  {
    std::vector<std::thread> readers;
    readers.reserve(shares - 1);  // so that only a thread's start can fail below, and every one started is joined
    for (std::size_t share = 1; share < shares; ++share) {
      try {
        readers.emplace_back([&, share] {
          try {
            const std::unique_ptr<OpenArchive> archive = open_archive(file);
            if (!archive->handle) return;
            find_spans(archive->handle.get(), reads, share_start(share), share_start(share + 1), spans);
            share_read[share] = 1;
          } catch (...) {
            // left to the caller's handle
          }
        });
      } catch (const std::system_error&) {
        break;
      }
    }
    find_spans(handle, reads, 0, share_start(1), spans);
    share_read[0] = 1;
    for (std::thread& reader : readers) reader.join();
  }
  for (std::size_t share = 1; share < shares; ++share) {
    if (!share_read[share]) find_spans(handle, reads, share_start(share), share_start(share + 1), spans);
  }
  return spans;
}

}  // namespace

// As Info-ZIP's unzip does since its fix for overlapped components.
void refuse_overlapping_entries(unzFile handle, const std::vector<ArchiveEntry>& reads,
                                const platform::ArchiveFile& file, unsigned threads) {
  ZPOS64_T directory_start = 0, end_record = 0, end_record_size = 0;
  if (unzGetArchiveLayout(handle, &directory_start, &end_record, &end_record_size) != UNZ_OK) {
    throw entry_info_failure();
  }
  CoveredSpans covered;
  const bool directory_added = covered.add(directory_start, UINT64_MAX);
  ADDON_ASSERT(directory_added);  // the first span meets nothing
  const std::vector<EntrySpan> spans = all_spans(handle, reads, file, threads);
  for (std::size_t index = 0; index < reads.size(); ++index) {
    if (spans[index].failure) std::rethrow_exception(spans[index].failure);
    if (!covered.add(spans[index].begin, spans[index].end)) throw overlap_failure(reads[index].name);
  }
}

}  // namespace archive
