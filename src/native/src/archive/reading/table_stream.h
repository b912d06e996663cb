// A file opened for reading through a minizip file-access table, closed on every way out.
#pragma once

#include "ioapi.h"

namespace archive {

class TableStream {
 public:
  // Opens the file that the table reads; one that does not open reads nothing. The table must outlive the
  // stream.
  explicit TableStream(const zlib_filefunc64_def& table);
  ~TableStream();
  TableStream(const TableStream&) = delete;
  TableStream& operator=(const TableStream&) = delete;

  // Reads exactly size bytes at the current position; false when fewer come.
  bool read(void* buffer, uLong size);

  // The length of the file, or 0 when it cannot be told.
  ZPOS64_T size();

 private:
  const zlib_filefunc64_def& table_;
  voidpf stream_;
};

}  // namespace archive
