// zlib's step loop run twice, for an output that no block was found for at first: once to trace and count it,
// once to make it in one block of its size.
#pragma once

#include <cstddef>
#include <string>

#include "payload/output_blocks.h"
#include "payload/room_maker.h"
#include "payload/stop_check.h"
#include "payload/zlib_inflate_loop.h"

namespace payload {

// As inflate_with_zlib, with the same steps, end and output. Gathered in pieces, the output would still need
// one block of its size beside them when it is joined, which a 32-bit process whose space is nearly taken may
// not have where zlib's own inflate of the same data had it. So the first run traces the steps and counts the
// output without keeping it; the second, untraced, inflates it into one block of its size (`make_room` asked
// once when none is found), or in pieces where none is found or the stream does not end within most_bytes.
InflateEnd inflate_counting_first(const std::string& body, OutputBlocks& output, std::size_t most_bytes,
                                  TraceStep trace, void* context, const StopCheck& should_stop = StopCheck(),
                                  const RoomMaker& make_room = RoomMaker());

}  // namespace payload
