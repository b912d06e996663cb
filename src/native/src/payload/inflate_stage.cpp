#include "payload/inflate_stage.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

#include "common/coded_failure.h"
#include "common/failure_codes.h"
#include "config/configuration.h"
#include "payload/descrambler.h"
#include "payload/output_blocks.h"

namespace payload {

namespace {

constexpr std::size_t chunk_size = 32768;

// Owns one raw-deflate inflate stream, so that inflateEnd runs on every path out of the stage.
class InflateStream {
 public:
  InflateStream() {
    // A zeroed stream makes zlib use its own memory routines.
    if (inflateInit2(&stream_, -15) != Z_OK) {
      throw common::CodedFailure(common::failure_code::inflate, "inflateInit failed while decompressing.");
    }
  }
  ~InflateStream() { inflateEnd(&stream_); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  z_stream& get() { return stream_; }

 private:
  z_stream stream_{};
};

// One trace line, "4444:" and the step's code, handed to the C runtime's standard output in one call and
// flushed, so that no other thread's output lands inside it. The stream's text mode makes the line end.
void write_trace_line(int code) {
  char line[32];
  const int length = std::snprintf(line, sizeof line, "4444:%d\n", code);
  std::fwrite(line, 1, static_cast<std::size_t>(length), stdout);
  std::fflush(stdout);
}

struct InflateOutcome {
  int code;
  std::string zlib_message;  // empty when zlib left none
};

// Runs inflate step by step until it stops answering Z_OK or the output passes most_bytes, appending what each
// step produced. The stream's total_out counts in zlib's uLong, which a 64-bit Windows build keeps in 32 bits,
// so the output is counted here.
InflateOutcome inflate_all(std::string& body, OutputBlocks& output, std::size_t most_bytes) {
  InflateStream owner;
  z_stream& stream = owner.get();
  stream.next_in = reinterpret_cast<Bytef*>(body.data());
  stream.avail_in = static_cast<uInt>(body.size());

  unsigned char chunk[chunk_size];
  int code;
  do {
    stream.next_out = chunk;
    stream.avail_out = static_cast<uInt>(chunk_size);
    code = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = chunk_size - stream.avail_out;
    if (produced != 0) output.append(reinterpret_cast<const char*>(chunk), produced);
    write_trace_line(code);
  } while (code == Z_OK && output.size() <= most_bytes);

  return {code, stream.msg != nullptr ? stream.msg : ""};
}

}  // namespace

InflatedPayload inflate_payload(std::string body, std::size_t most_bytes) {
  descramble(body, config::payload_scramble_table, config::payload_scramble_table_size);
  InflatedPayload inflated;
  const InflateOutcome outcome = inflate_all(body, inflated.output, most_bytes);
  std::string().swap(body);  // not needed past inflating, and the output's string needs room again
  // Z_OK is the answer of a step that was not the last: the stage stopped short.
  inflated.whole = outcome.code != Z_OK;
  if (inflated.whole && outcome.code != Z_STREAM_END) {
    throw common::CodedFailure(common::failure_code::inflate, "Exception during zlib decompression: (" +
                                                                  std::to_string(outcome.code) + ") " + outcome.zlib_message);
  }
  return inflated;
}

}  // namespace payload
