#include "payload/inflate_stage.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

#include "common/coded_failure.h"
#include "common/failure_codes.h"
#include "config/configuration.h"
#include "payload/descrambler.h"
#include "payload/inflate_body.h"

namespace payload {

namespace {

// One trace line, "4444:" and the step's code, handed to the C runtime's standard output in one call and
// flushed, so that no other thread's output lands inside it. The stream's text mode makes the line end.
void write_trace_line(int code, void*) {
  char line[32];
  const int length = std::snprintf(line, sizeof line, "4444:%d\n", code);
  std::fwrite(line, 1, static_cast<std::size_t>(length), stdout);
  std::fflush(stdout);
}

void write_no_line(int, void*) {}

}  // namespace

InflatedPayload inflate_payload(std::string body, std::size_t most_bytes, Trace trace, const StopCheck& should_stop,
                                const RoomMaker& make_room) {
  descramble(body, config::payload_scramble_table, config::payload_scramble_table_size);
  InflatedPayload inflated;
  const InflateEnd outcome = inflate_body(body, inflated.output, most_bytes,
                                          trace == Trace::written ? write_trace_line : write_no_line, nullptr,
                                          should_stop, make_room);
  std::string().swap(body);  // not needed past inflating, and the output's string needs room again
  // Z_OK is the answer of a step that was not the last: the stage stopped short.
  inflated.whole = outcome.code != Z_OK;
  if (inflated.whole && outcome.code != Z_STREAM_END) {
    throw common::CodedFailure(common::failure_code::inflate, "Exception during zlib decompression: (" +
                                                                  std::to_string(outcome.code) + ") " + outcome.message);
  }
  return inflated;
}

}  // namespace payload
