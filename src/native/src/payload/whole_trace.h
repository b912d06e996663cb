// The trace that zlib's step loop writes for a stream it takes whole.
#pragma once

#include <cstddef>

#include "payload/stop_check.h"
#include "payload/zlib_inflate_loop.h"

namespace payload {

// One Z_OK for each full step before the last, then Z_STREAM_END: zlib goes on past a full step's last byte
// to the stream's end when no more output is due, so a stream of exactly n steps ends in the n-th, and an
// empty one in the first. A stop ends it as it ends zlib's loop, before the line of the step it would make next.
void trace_whole_steps(std::size_t output_size, TraceStep trace, void* context,
                       const StopCheck& should_stop = StopCheck());

}  // namespace payload
