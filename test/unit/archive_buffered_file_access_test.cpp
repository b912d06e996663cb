/*
 * Tests BufferedFileAccess against a file held in memory, to show that block caching changes how
 * often the file is read but not what a caller sees. The tests call the outer table that
 * BufferedFileAccess gives out; what it passes on lands in the inner table's functions, which
 * share one MemoryFile and record the calls. Expected data is cut from the same string that serves
 * the reads. The fixture fills that string, then opens the stream, and closes it before its
 * members go.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/reading/buffered_file_access.h"

namespace {

using archive::buffered_block_size;
using archive::BufferedFileAccess;

// A file in memory behind a file-access table, counting the calls that reach it.
struct MemoryFile {
  std::string bytes;
  ZPOS64_T position = 0;
  int opened_mode = -1;
  // Counts calls, not bytes, and also those that find nothing left, so a read served from the
  // cache shows as a count that stays the same.
  int reads = 0;
  int seeks = 0;
  bool closed = false;
};

// Returns the opaque pointer itself as the stream, so every successful open shares one MemoryFile
// and one position. The mode is recorded even when the open is refused.
voidpf ZCALLBACK open_memory(voidpf opaque, const void* path, int mode) {
  auto* file = static_cast<MemoryFile*>(opaque);
  file->opened_mode = mode;
  return std::string(static_cast<const char*>(path)) == "missing" ? nullptr : file;
}

// Gives a short count at the end: with 3 bytes left, a request for 10 copies 3. The end check must
// come first, as the unsigned subtraction would wrap for a position beyond the end.
uLong ZCALLBACK read_memory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  ++file->reads;
  if (file->position >= file->bytes.size()) return 0;
  const uLong count = static_cast<uLong>(std::min<ZPOS64_T>(size, file->bytes.size() - file->position));
  file->bytes.copy(static_cast<char*>(buffer), count, file->position);
  file->position += count;
  return count;
}

uLong ZCALLBACK write_memory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tell_memory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

// A backward offset arrives as a wrapped unsigned value and the addition wraps it back: -4 from
// the end of 100 bytes gives 96. No position is refused here, so a -1 seen by a test comes from
// BufferedFileAccess.
long ZCALLBACK seek_memory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  ++file->seeks;
  const ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0
                        : origin == ZLIB_FILEFUNC_SEEK_CUR ? file->position
                                                           : file->bytes.size();
  file->position = base + offset;
  return 0;
}

int ZCALLBACK close_memory(voidpf, voidpf stream) {
  static_cast<MemoryFile*>(stream)->closed = true;
  return 0;
}

int ZCALLBACK error_memory(voidpf, voidpf) { return 0; }

class BufferedReads : public ::testing::Test {
 protected:
  BufferedReads() : access_(inner_table()) {
    // Not a multiple of the block size, every byte told from its neighbours.
    for (std::size_t i = 0; i < 3 * buffered_block_size + 1234; ++i) {
      // 7919 is 239 modulo 256, so the product alone would repeat every 256 bytes. Adding i / 251
      // breaks that: byte 0 is 0 and byte 256 is 1, so data from a wrong offset shows.
      file_.bytes += static_cast<char>((i * 7919 + i / 251) & 0xFF);
    }
    table_ = access_.table();
    stream_ = table_.zopen64_file(table_.opaque, "archive.zip", mode);
  }
  // A test that closes the stream itself must set stream_ to null, or it would be closed twice.
  ~BufferedReads() override {
    if (stream_ != nullptr) table_.zclose_file(table_.opaque, stream_);
  }

  zlib_filefunc64_def inner_table() {
    return {open_memory, read_memory, write_memory, tell_memory, seek_memory, close_memory, error_memory, &file_};
  }

  // Cuts the string to the count returned, so a short read compares as a shorter string and one at
  // the end as an empty string.
  std::string read(uLong size) {
    std::string out(size, '\0');
    out.resize(table_.zread_file(table_.opaque, stream_, out.data(), size));
    return out;
  }
  long seek(ZPOS64_T offset, int origin) { return table_.zseek64_file(table_.opaque, stream_, offset, origin); }
  ZPOS64_T tell() { return table_.ztell64_file(table_.opaque, stream_); }

  static constexpr int mode = ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING;
  // Declared before access_ so that it outlives it: the table given to access_ points here.
  MemoryFile file_;
  BufferedFileAccess access_;
  zlib_filefunc64_def table_{};
  voidpf stream_ = nullptr;
};

TEST_F(BufferedReads, OpensThroughTheInnerTableWithTheSameMode) {
  ASSERT_NE(stream_, nullptr);
  EXPECT_EQ(file_.opened_mode, mode);
  EXPECT_EQ(table_.zopen64_file(table_.opaque, "missing", mode), nullptr);
  table_.zclose_file(table_.opaque, stream_);
  stream_ = nullptr;
  EXPECT_TRUE(file_.closed);
}

TEST_F(BufferedReads, ReadsAcrossBlockBoundariesAndUpToTheEnd) {
  const std::size_t size = file_.bytes.size();
  // Pieces that start before, at and after the boundaries, of sizes below, at and above a block.
  for (const ZPOS64_T start : {ZPOS64_T{0}, ZPOS64_T{1}, ZPOS64_T{buffered_block_size - 1},
                               ZPOS64_T{buffered_block_size}, ZPOS64_T{2 * buffered_block_size + 17},
                               ZPOS64_T{size - 3}}) {
    const uLong block = buffered_block_size;
    for (const uLong length : {uLong{1}, uLong{2}, uLong{4}, uLong{100}, block, block + 1, 2 * block + 5}) {
      ASSERT_EQ(seek(start, ZLIB_FILEFUNC_SEEK_SET), 0);
      // substr clips at the end as the read must: from size - 3, a length of 100 gives 3 bytes,
      // and the position moves by 3.
      const std::string expected = file_.bytes.substr(start, length);
      EXPECT_EQ(read(length), expected) << start << " " << length;
      EXPECT_EQ(tell(), start + expected.size());
    }
  }
}

// A seek beyond the end succeeds; it is the read after it that comes back empty.
TEST_F(BufferedReads, ReadsPastTheEndGiveNothing) {
  ASSERT_EQ(seek(file_.bytes.size() + 10, ZLIB_FILEFUNC_SEEK_SET), 0);
  EXPECT_EQ(read(4), "");
  ASSERT_EQ(seek(0, ZLIB_FILEFUNC_SEEK_END), 0);
  EXPECT_EQ(tell(), file_.bytes.size());
  EXPECT_EQ(read(4), "");
  ASSERT_EQ(seek(static_cast<ZPOS64_T>(-4), ZLIB_FILEFUNC_SEEK_END), 0);
  EXPECT_EQ(read(10), file_.bytes.substr(file_.bytes.size() - 4));
}

// With a block of B bytes the position goes B + 5, B + 15, B + 18 after the read, B - 2, then B +
// 2 after the last read. Going back B + 3 from there would give -1, which is refused.
TEST_F(BufferedReads, SeeksFromTheCurrentPositionBothWays) {
  ASSERT_EQ(seek(buffered_block_size + 5, ZLIB_FILEFUNC_SEEK_SET), 0);
  ASSERT_EQ(seek(10, ZLIB_FILEFUNC_SEEK_CUR), 0);
  EXPECT_EQ(read(3), file_.bytes.substr(buffered_block_size + 15, 3));
  ASSERT_EQ(seek(static_cast<ZPOS64_T>(-20), ZLIB_FILEFUNC_SEEK_CUR), 0);
  EXPECT_EQ(tell(), buffered_block_size - 2);
  EXPECT_EQ(read(4), file_.bytes.substr(buffered_block_size - 2, 4));
  // Before the start, or beyond the signed range: refused, the position unchanged.
  EXPECT_EQ(seek(static_cast<ZPOS64_T>(-static_cast<std::int64_t>(buffered_block_size + 3)), ZLIB_FILEFUNC_SEEK_CUR),
            -1);
  EXPECT_EQ(seek(static_cast<ZPOS64_T>(INT64_MAX), ZLIB_FILEFUNC_SEEK_CUR), -1);
  EXPECT_EQ(seek(static_cast<ZPOS64_T>(INT64_MAX) + 1, ZLIB_FILEFUNC_SEEK_SET), -1);
  EXPECT_EQ(tell(), buffered_block_size + 2);
}

// The pattern of minizip on many small entries: a record in the central directory, then an entry's header
// far from it, in turn. Both stay cached, so the file is read once per block.
TEST_F(BufferedReads, TwoDistantPlacesReadInTurnStayCached) {
  const ZPOS64_T directory = 3 * buffered_block_size + 100;
  // The count at the end covers everything since the stream was opened. It also needs the last
  // 30-byte read to end within the second block, as crossing into the third would cost another
  // read.
  for (ZPOS64_T entry = 0; entry < 2 * buffered_block_size; entry += 1000) {
    ASSERT_EQ(seek(directory + entry / 1000, ZLIB_FILEFUNC_SEEK_SET), 0);
    EXPECT_EQ(read(46), file_.bytes.substr(directory + entry / 1000, 46));
    ASSERT_EQ(seek(entry, ZLIB_FILEFUNC_SEEK_SET), 0);
    EXPECT_EQ(read(30), file_.bytes.substr(entry, 30));
  }
  EXPECT_EQ(file_.reads, 3);  // the directory's block and the two entry blocks
}

TEST_F(BufferedReads, NothingIsWritten) {
  const char data[] = "x";
  EXPECT_EQ(table_.zwrite_file(table_.opaque, stream_, data, 1), 0u);
}

}  // namespace
