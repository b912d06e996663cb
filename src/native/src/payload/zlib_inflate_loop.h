// The inflate stage's step loop on zlib: 32 KiB of output a step, each step's code traced.
#pragma once

#include <cstddef>
#include <string>

#include "payload/output_blocks.h"
#include "payload/stop_check.h"

namespace payload {

// Called with each step's code, in order.
using TraceStep = void (*)(int code, void* context);

struct InflateEnd {
  int code;             // the last step's code
  std::string message;  // zlib's message, empty when zlib left none
};

// Inflates the raw deflate `body` until a step does not answer Z_OK or the output passes most_bytes,
// appending what each step produced to `output`. Throws InflateStopped, before the step it would make next,
// when `should_stop` says so.
InflateEnd inflate_with_zlib(const std::string& body, OutputBlocks& output, std::size_t most_bytes,
                             TraceStep trace, void* context, const StopCheck& should_stop = StopCheck());

}  // namespace payload
