#include "payload/libdeflate_inflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "payload/inflate_step_size.h"

namespace payload {

namespace {

// The first try's room per body byte; each try that runs out of room doubles it, so the tries wasted decode
// less than the output once. The room is left unwritten past the output, so its pages beyond are never touched.
constexpr std::size_t first_room_per_byte = 4;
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

std::optional<WholeOutput> inflate_with_libdeflate(const std::string& body, std::size_t most_bytes) {
  const std::size_t most = most_whole_output(most_bytes);
  Decompressor decompressor;
  for (std::size_t room = first_room(body.size(), most);; room = doubled(room, most)) {
    WholeOutput output;
    try {
      output.bytes.reset(new char[room]);
    } catch (const std::bad_alloc&) {
      return std::nullopt;  // a 32-bit process may find no block this large; zlib's loop needs none
    }
    std::size_t read = 0;
    // Bytes past the stream's end are left unread, as zlib leaves them.
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor.get(), body.data(), body.size(), output.bytes.get(), room, &read, &output.size);
    if (result == LIBDEFLATE_SUCCESS && read <= body.size()) return output;
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room == most) return std::nullopt;
  }
}

}  // namespace payload
