#include "payload/inflate_body.h"

#include <zlib.h>

#include <optional>
#include <utility>

#include "payload/libdeflate_inflate.h"
#include "payload/whole_trace.h"

namespace payload {

// zlib's loop alone gives a failure's code and message and an early stop's steps, so it runs whenever
// libdeflate does not take the stream whole.
InflateEnd inflate_body(std::string& body, OutputBlocks& output, std::size_t most_bytes, TraceStep trace,
                        void* context, const StopCheck& should_stop) {
  if (std::optional<WholeOutput> whole = inflate_with_libdeflate(body, most_bytes, should_stop)) {
    std::string().swap(body);
    output.adopt(std::move(whole->bytes), whole->size, whole->room);
    trace_whole_steps(output.size(), trace, context, should_stop);
    return {Z_STREAM_END, ""};
  }
  return inflate_with_zlib(body, output, most_bytes, trace, context, should_stop);
}

}  // namespace payload
