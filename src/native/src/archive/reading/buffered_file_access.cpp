/*
 * Answers minizip's file callbacks from two cached blocks per open file, going to the inner table
 * only when it must. The callbacks find the BufferedFileAccess through the opaque pointer that
 * table() sets, and their own state in the BufferedStream that open_buffered allocates and
 * close_buffered frees. That state keeps the position minizip sees apart from where the inner file
 * stands, so block_at seeks the inner file only when a block has to be read from elsewhere.
 */
#include "archive/reading/buffered_file_access.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace archive {
namespace {

// Never a real block start, since those are multiples of 65536; as inner_position it differs from
// every start and so forces a seek.
constexpr ZPOS64_T no_block = UINT64_MAX;
constexpr ZPOS64_T longest_offset = INT64_MAX;  // the platforms' seeks take signed offsets

struct Block {
  ZPOS64_T start = no_block;
  std::size_t length = 0;
  unsigned char data[buffered_block_size];
};

struct BufferedStream {
  explicit BufferedStream(voidpf inner_stream) : inner(inner_stream) {}
  voidpf inner;
  ZPOS64_T position = 0;
  ZPOS64_T inner_position = no_block;  // unknown until the inner file is read or sought
  Block blocks[2];
  int last_used = 0;
};

const zlib_filefunc64_def& inner_of(voidpf opaque) { return static_cast<BufferedFileAccess*>(opaque)->inner(); }

BufferedStream& stream_of(voidpf stream) { return *static_cast<BufferedStream*>(stream); }

voidpf ZCALLBACK open_buffered(voidpf opaque, const void* path, int mode) {
  const zlib_filefunc64_def& inner = inner_of(opaque);
  const voidpf inner_stream = inner.zopen64_file(inner.opaque, path, mode);
  if (inner_stream == nullptr) return nullptr;
  BufferedStream* stream = new (std::nothrow) BufferedStream(inner_stream);
  // Nothing else holds the inner stream yet, so it must be closed here or it would leak.
  if (stream == nullptr) inner.zclose_file(inner.opaque, inner_stream);
  return stream;
}

// The cached block that starts at start, read from the file when neither cached block holds it; null when
// the file gives no byte there.
const Block* block_at(const zlib_filefunc64_def& inner, BufferedStream& stream, ZPOS64_T start) {
  for (int i = 0; i < 2; ++i) {
    if (stream.blocks[i].start == start) {
      stream.last_used = i;
      return &stream.blocks[i];
    }
  }
  // The block used last is kept and the other refilled, so reads that alternate between two places
  // evict neither.
  const int victim = 1 - stream.last_used;
  Block& block = stream.blocks[victim];
  // Unmarked before its data is overwritten, so a failed seek or read cannot leave the old start
  // on changed bytes.
  block.start = no_block;
  // Blocks read in sequence need no seek: after a full block at 0 the inner file stands at 65536,
  // the next start.
  if (stream.inner_position != start) {
    stream.inner_position = no_block;
    if (inner.zseek64_file(inner.opaque, stream.inner, start, ZLIB_FILEFUNC_SEEK_SET) != 0) return nullptr;
  }
  const uLong read = inner.zread_file(inner.opaque, stream.inner, block.data, buffered_block_size);
  stream.inner_position = start + read;
  if (read == 0) return nullptr;
  block.start = start;
  block.length = read;
  stream.last_used = victim;
  return &block;
}

uLong ZCALLBACK read_buffered(voidpf opaque, voidpf stream_pointer, void* buffer, uLong size) {
  BufferedStream& stream = stream_of(stream_pointer);
  auto* out = static_cast<unsigned char*>(buffer);
  // minizip reads the directory's records a byte or a few at a time: those come from the block last used.
  const Block& last = stream.blocks[stream.last_used];
  if (last.start != no_block && stream.position >= last.start && stream.position - last.start < last.length &&
      size <= last.length - (stream.position - last.start)) {
    std::memcpy(out, last.data + (stream.position - last.start), size);
    stream.position += size;
    return size;
  }
  const zlib_filefunc64_def& inner = inner_of(opaque);
  uLong done = 0;
  while (done < size) {
    // A read of 10 bytes at 65530 takes 6 from the block at 0, then 4 from the block at 65536.
    const ZPOS64_T offset = stream.position % buffered_block_size;
    const Block* block = block_at(inner, stream, stream.position - offset);
    // A seek may have set the position past the end of the file; the read then returns the bytes
    // gathered so far, possibly 0.
    if (block == nullptr || offset >= block->length) break;
    const std::size_t piece = std::min<std::size_t>(size - done, block->length - offset);
    std::memcpy(out + done, block->data + offset, piece);
    done += static_cast<uLong>(piece);
    stream.position += piece;
    if (block->length < buffered_block_size && offset + piece == block->length) break;  // the end of the file
  }
  return done;
}

uLong ZCALLBACK write_nothing(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tell_buffered(voidpf, voidpf stream) { return stream_of(stream).position; }

long ZCALLBACK seek_buffered(voidpf opaque, voidpf stream_pointer, ZPOS64_T offset, int origin) {
  BufferedStream& stream = stream_of(stream_pointer);
  if (origin == ZLIB_FILEFUNC_SEEK_END) {
    const zlib_filefunc64_def& inner = inner_of(opaque);
    // Cleared first, because a failed seek or tell leaves the inner file at an unknown place; the
    // position minizip sees is then unchanged.
    stream.inner_position = no_block;
    if (inner.zseek64_file(inner.opaque, stream.inner, offset, ZLIB_FILEFUNC_SEEK_END) != 0) return -1;
    const ZPOS64_T end = inner.ztell64_file(inner.opaque, stream.inner);
    if (end == static_cast<ZPOS64_T>(-1)) return -1;
    stream.position = stream.inner_position = end;
    return 0;
  }
  // As the platforms' seeks do, a position before the start or beyond the signed range is refused and
  // one past the end is taken.
  ZPOS64_T target = offset;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
    const auto distance = static_cast<std::int64_t>(offset);
    // Adding 1 before negating keeps the lowest 64-bit value from overflowing. At position 4, a
    // distance of -4 tests 3 >= 4 and is allowed, while -5 tests 4 >= 4 and is refused.
    if (distance < 0 ? static_cast<ZPOS64_T>(-(distance + 1)) >= stream.position
                     : static_cast<ZPOS64_T>(distance) > longest_offset - stream.position) {
      return -1;
    }
    target = stream.position + offset;  // modular: a negative distance moves back
  }
  if (target > longest_offset) return -1;
  stream.position = target;
  return 0;
}

int ZCALLBACK close_buffered(voidpf opaque, voidpf stream_pointer) {
  const zlib_filefunc64_def& inner = inner_of(opaque);
  const std::unique_ptr<BufferedStream> stream(static_cast<BufferedStream*>(stream_pointer));
  return inner.zclose_file(inner.opaque, stream->inner);
}

// A failed inner read shows in read_buffered only as a short count, so the inner file's own error
// state is what tells it from the end of the file.
int ZCALLBACK buffered_error(voidpf opaque, voidpf stream) {
  const zlib_filefunc64_def& inner = inner_of(opaque);
  return inner.zerror_file(inner.opaque, stream_of(stream).inner);
}

}  // namespace

zlib_filefunc64_def BufferedFileAccess::table() {
  return {open_buffered, read_buffered, write_nothing, tell_buffered, seek_buffered, close_buffered, buffered_error,
          this};
}

}  // namespace archive
