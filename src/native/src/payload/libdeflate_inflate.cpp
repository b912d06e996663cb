#include "payload/libdeflate_inflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "payload/inflate_step_size.h"
#include "payload/room_maker.h"

namespace payload {

namespace {

// The first try's room per body byte, above what text deflates to, as a try that runs out of room is wasted;
// each one that does doubles it, so the tries wasted decode less than the output once. The room is left
// unwritten past the output, so its pages beyond are never touched.
constexpr std::size_t first_room_per_byte = 8;
constexpr std::size_t least_first_room = std::size_t{1} << 16;

class Decompressor {
 public:
  Decompressor() : decompressor_(libdeflate_alloc_decompressor()) {
    if (decompressor_ == nullptr) throw std::bad_alloc();
  }
  ~Decompressor() { libdeflate_free_decompressor(decompressor_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  libdeflate_decompressor* get() { return decompressor_; }

 private:
  libdeflate_decompressor* decompressor_;
};

std::size_t doubled(std::size_t size, std::size_t most) { return size > most / 2 ? most : size * 2; }

// zlib's loop stops after the first step whose output passes most_bytes; a stream that ends within that
// many bytes is taken whole.
std::size_t most_whole_output(std::size_t most_bytes) {
  const std::size_t steps = most_bytes / inflate_step_size + 1;
  return steps > SIZE_MAX / inflate_step_size ? SIZE_MAX : steps * inflate_step_size;
}

std::size_t first_room(std::size_t body_size, std::size_t most) {
  const std::size_t guess = body_size > most / first_room_per_byte ? most : body_size * first_room_per_byte;
  return std::min(most, std::max(guess, least_first_room));
}

}  // namespace

LibdeflateEnd inflate_with_libdeflate(const std::string& body, std::size_t most_bytes, const StopCheck& should_stop,
                                      const RoomMaker& make_room) {
  const StopPoint stop(should_stop);
  const std::size_t most = most_whole_output(most_bytes);
  Decompressor decompressor;
  LibdeflateEnd end;
  WholeOutput& output = end.output;
  output.room = first_room(body.size(), most);
  // A 32-bit process may find no block as large as the first guess, which may be too large anyway: the
  // caller is asked for room once, then the guess is halved down to the body's size; a later try that finds
  // no block gives up.
  const std::size_t least_room = std::min(output.room, std::max(body.size(), least_first_room));
  output.bytes = block_or_null(output.room, make_room);
  while (!output.bytes) {
    if (output.room / 2 < least_room) {
      end.kind = LibdeflateEnd::Kind::no_room;
      return end;
    }
    output.room /= 2;
    output.bytes = block_or_null(output.room);
  }
  for (;;) {
    stop.check();
    std::size_t read = 0;
    // Bytes past the stream's end are left unread, as zlib leaves them.
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor.get(), body.data(), body.size(), output.bytes.get(), output.room, &read, &output.size);
    if (result == LIBDEFLATE_SUCCESS && read <= body.size()) {
      end.kind = LibdeflateEnd::Kind::whole;
      return end;
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE || output.room == most) break;
    output.bytes.reset();
    output.room = doubled(output.room, most);
    if (!(output.bytes = block_or_null(output.room))) {
      end.kind = LibdeflateEnd::Kind::no_room;
      break;
    }
  }
  end.output = WholeOutput();
  return end;
}

}  // namespace payload
