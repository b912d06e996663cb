#include "payload/counting_inflate.h"

#include <zlib.h>

#include <memory>
#include <utility>

namespace payload {

namespace {

void trace_nothing(int, void*) {}

}  // namespace

InflateEnd inflate_counting_first(const std::string& body, OutputBlocks& output, std::size_t most_bytes,
                                  TraceStep trace, void* context, const StopCheck& should_stop,
                                  const RoomMaker& make_room) {
  OutputBlocks counted = OutputBlocks::counting();
  const InflateEnd end = inflate_with_zlib(body, counted, most_bytes, trace, context, should_stop);
  if (end.code == Z_STREAM_END) {
    if (std::unique_ptr<char[]> block = block_or_null(counted.size(), make_room)) {
      output.adopt(std::move(block), 0, counted.size());
    }
  }
  inflate_with_zlib(body, output, most_bytes, trace_nothing, nullptr, should_stop);
  return end;
}

}  // namespace payload
