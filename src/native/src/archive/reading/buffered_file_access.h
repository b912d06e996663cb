// A read buffer between minizip and a platform's file-access table. minizip reads an archive's records a
// few bytes at a time, each after a seek; through this layer they cost a system call per block instead.
#pragma once

#include <cstddef>

#include "ioapi.h"

namespace archive {

// Bytes read from the file at a time, at positions that are multiples of it.
constexpr std::size_t buffered_block_size = 65536;

// Wraps a table: files open through the inner table, with the same open mode, and are read through two
// cached blocks (one stays on the central directory while the other follows the entries' data). Nothing is
// ever written. Seeks only move a position; a seek from the end asks the inner table.
class BufferedFileAccess {
 public:
  explicit BufferedFileAccess(const zlib_filefunc64_def& inner) : inner_(inner) {}
  BufferedFileAccess(const BufferedFileAccess&) = delete;
  BufferedFileAccess& operator=(const BufferedFileAccess&) = delete;

  // The table to hand to minizip; it refers to this object, which must outlive every file opened by it.
  zlib_filefunc64_def table();

  const zlib_filefunc64_def& inner() const { return inner_; }

 private:
  zlib_filefunc64_def inner_;
};

}  // namespace archive
