#include "payload/zlib_inflate_loop.h"

#include <zlib.h>

#include "common/coded_failure.h"
#include "common/failure_codes.h"
#include "payload/inflate_step_size.h"

namespace payload {

namespace {

// Owns one raw-deflate inflate stream, so that inflateEnd runs on every path out of the loop.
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

}  // namespace

// The stream's total_out counts in zlib's uLong, which a 64-bit Windows build keeps in 32 bits, so the
// output is counted here.
InflateEnd inflate_with_zlib(const std::string& body, OutputBlocks& output, std::size_t most_bytes,
                             TraceStep trace, void* context, const StopCheck& should_stop) {
  StopPoint stop(should_stop);
  InflateStream owner;
  z_stream& stream = owner.get();
  // zlib only reads through next_in.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());

  unsigned char chunk[inflate_step_size];
  int code;
  do {
    stop.before_step();
    stream.next_out = chunk;
    stream.avail_out = static_cast<uInt>(inflate_step_size);
    code = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = inflate_step_size - stream.avail_out;
    if (produced != 0) output.append(reinterpret_cast<const char*>(chunk), produced);
    trace(code, context);
  } while (code == Z_OK && output.size() <= most_bytes);

  return {code, stream.msg != nullptr ? stream.msg : ""};
}

}  // namespace payload
