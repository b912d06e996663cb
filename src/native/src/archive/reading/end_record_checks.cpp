/*
 * Two tests on a ZIP's end record, each reading through its own TableStream: one looks for an end
 * record that describes an empty archive, the other compares the file's size with the layout
 * minizip found.
 */
#include "archive/reading/end_record_checks.h"

#include <array>
#include <cstring>

#include "archive/reading/table_stream.h"
#include "unzip_layout.h"

namespace archive {

bool is_bare_end_record(const zlib_filefunc64_def& table) {
  TableStream stream(table);
  std::array<unsigned char, 22> record{};
  if (!stream.read(record.data(), record.size())) return false;
  static const unsigned char signature[] = {'P', 'K', 5, 6};
  if (std::memcmp(record.data(), signature, sizeof signature) != 0) return false;
  // Disk numbers, entry counts, directory size and offset: all zero.
  for (std::size_t i = 4; i < 20; ++i) {
    // Bytes 20 and 21, the comment length, are left out, so an empty archive with a comment
    // passes.
    if (record[i] != 0) return false;
  }
  return true;
}

bool end_record_is_whole(unzFile handle, const zlib_filefunc64_def& table) {
  ZPOS64_T directory_start = 0, end_record = 0, end_record_size = 0;
  if (unzGetArchiveLayout(handle, &directory_start, &end_record, &end_record_size) != UNZ_OK) return false;
  return TableStream(table).size() >= end_record + end_record_size;
}

}  // namespace archive
