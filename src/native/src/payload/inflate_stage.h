// Descrambles a payload body and inflates it as raw deflate data, tracing each step on standard output: the
// trace lines and messages are fixed, as docs/behaviour.md says.
#pragma once

#include <cstddef>
#include <string>

#include "payload/output_blocks.h"
#include "payload/room_maker.h"
#include "payload/stop_check.h"

namespace payload {

struct InflatedPayload {
  OutputBlocks output;
  bool whole = true;  // false when the stage stopped short, its output past most_bytes
};

// Whether the stage writes its trace lines.
enum class Trace { written, silent };

// Stops after the step whose output passes `most_bytes`, since no reader can take more. Throws
// std::runtime_error (coded) carrying the stage's message when the data cannot be inflated, and
// InflateStopped when `should_stop` says so (about once a mebibyte of output, and before each of libdeflate's
// tries); an empty check, the default, never stops it. `make_room` is asked to free memory before the
// stage gives up a block for the whole output; the default frees nothing.
InflatedPayload inflate_payload(std::string body, std::size_t most_bytes, Trace trace = Trace::written,
                                const StopCheck& should_stop = StopCheck(), const RoomMaker& make_room = RoomMaker());

}  // namespace payload
