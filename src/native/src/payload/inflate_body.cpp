#include "payload/inflate_body.h"

#include <zlib.h>

#include <utility>

#include "payload/counting_inflate.h"
#include "payload/libdeflate_inflate.h"
#include "payload/whole_trace.h"

namespace payload {

// zlib's loop alone gives a failure's code and message and an early stop's steps, so it runs whenever
// libdeflate does not take the stream whole.
InflateEnd inflate_body(std::string& body, OutputBlocks& output, std::size_t most_bytes, TraceStep trace,
                        void* context, const StopCheck& should_stop, const RoomMaker& make_room) {
  LibdeflateEnd tried = inflate_with_libdeflate(body, most_bytes, should_stop, make_room);
  switch (tried.kind) {
    case LibdeflateEnd::Kind::whole:
      std::string().swap(body);
      output.adopt(std::move(tried.output.bytes), tried.output.size, tried.output.room);
      trace_whole_steps(output.size(), trace, context, should_stop);
      return {Z_STREAM_END, ""};
    case LibdeflateEnd::Kind::no_room:
      return inflate_counting_first(body, output, most_bytes, trace, context, should_stop, make_room);
    case LibdeflateEnd::Kind::refused:
      break;
  }
  return inflate_with_zlib(body, output, most_bytes, trace, context, should_stop);
}

}  // namespace payload
