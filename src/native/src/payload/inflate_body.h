// Inflates a descrambled payload body: libdeflate when it takes the stream whole, zlib's step loop otherwise,
// with the same output, trace and end either way.
#pragma once

#include <cstddef>
#include <string>

#include "payload/output_blocks.h"
#include "payload/room_maker.h"
#include "payload/zlib_inflate_loop.h"

namespace payload {

// As inflate_with_zlib; `body` may be emptied once it is no longer needed. `make_room` is asked for room
// before a block for the whole output is given up.
InflateEnd inflate_body(std::string& body, OutputBlocks& output, std::size_t most_bytes, TraceStep trace,
                        void* context, const StopCheck& should_stop = StopCheck(),
                        const RoomMaker& make_room = RoomMaker());

}  // namespace payload
