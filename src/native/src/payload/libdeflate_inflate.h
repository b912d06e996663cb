// A one-shot inflate on libdeflate, for the streams that zlib's step loop would take whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "payload/room_maker.h"
#include "payload/stop_check.h"

namespace payload {

struct WholeOutput {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::size_t room = 0;  // the block's bytes, past the output unwritten
};

struct LibdeflateEnd {
  // `refused`: the stream does not end within the bytes that zlib's loop would take whole, or libdeflate
  // refuses it; `no_room`: no block was found that the output fits in.
  enum class Kind { whole, refused, no_room };
  Kind kind = Kind::refused;
  WholeOutput output;  // when whole
};

// The output of the raw deflate `body` when its stream ends within the bytes that zlib's loop, stopping past
// most_bytes, would take whole. Otherwise the caller runs zlib's loop, which alone gives a failure's code and
// message. `should_stop` is consulted before each try, as one try cannot be stopped: it throws InflateStopped
// when it says so. `make_room` is asked once when the first room is not found.
LibdeflateEnd inflate_with_libdeflate(const std::string& body, std::size_t most_bytes,
                                      const StopCheck& should_stop = StopCheck(),
                                      const RoomMaker& make_room = RoomMaker());

}  // namespace payload
