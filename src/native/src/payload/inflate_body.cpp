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
                        void* context) {
  if (std::optional<WholeOutput> whole = inflate_with_libdeflate(body, most_bytes)) {
    std::string().swap(body);
    output.adopt(std::move(whole->bytes), whole->size, whole->room);
    trace_whole_steps(output.size(), trace, context);
    return {Z_STREAM_END, ""};
  }
  return inflate_with_zlib(body, output, most_bytes, trace, context);
}

}  // namespace payload
