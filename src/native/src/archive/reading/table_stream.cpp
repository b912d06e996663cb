/*
 * Holds one stream from construction to destruction; a failed open leaves it null, which the other
 * methods test first.
 */
#include "archive/reading/table_stream.h"

namespace archive {

TableStream::TableStream(const zlib_filefunc64_def& table)
    : table_(table),
      stream_(table.zopen64_file(table.opaque, "", ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING)) {}

TableStream::~TableStream() {
  if (stream_ != nullptr) table_.zclose_file(table_.opaque, stream_);
}

bool TableStream::read(void* buffer, uLong size) {
  return stream_ != nullptr && table_.zread_file(table_.opaque, stream_, buffer, size) == size;
}

// The position stays at the end, so reads come before this.
ZPOS64_T TableStream::size() {
  if (stream_ == nullptr || table_.zseek64_file(table_.opaque, stream_, 0, ZLIB_FILEFUNC_SEEK_END) != 0) return 0;
  const ZPOS64_T end = table_.ztell64_file(table_.opaque, stream_);
  // A failed tell, -1, would otherwise pass for a huge length.
  return end == static_cast<ZPOS64_T>(-1) ? 0 : end;
}

}  // namespace archive
