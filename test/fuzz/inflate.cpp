// Any payload body through the inflate stage: it returns, or throws std::runtime_error with one of the
// stage's two messages. A one-shot inflate of the same descrambled bytes straight through zlib is the oracle:
// the stage succeeds exactly when the stream ends, and returns exactly what zlib produced.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "config/configuration.h"
#include "payload/inflate_stage.h"

namespace {

using payload::inflate_payload;

// With no bound on the output, the stage runs to the stream's end.
std::string run_stage(std::string body) {
  payload::InflatedPayload inflated = inflate_payload(std::move(body), SIZE_MAX);
  const std::size_t size = inflated.output.size();
  return std::string(inflated.output.join().get(), size);
}
const std::uint8_t* const table = config::payload_scramble_table;
constexpr std::size_t table_size = config::payload_scramble_table_size;

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// The whole output of a raw deflate stream, or false when the stream does not end.
bool inflate_whole(std::string body, std::string& output) {
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(body[i] ^ table[i % table_size]);
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) fail("inflateInit2 failed in the oracle");
  stream.next_in = reinterpret_cast<Bytef*>(body.data());
  stream.avail_in = static_cast<uInt>(body.size());
  int code = Z_OK;
  while (code == Z_OK) {
    unsigned char chunk[65536];
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    code = inflate(&stream, Z_FINISH);
    output.append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream.avail_out);
    if (code == Z_BUF_ERROR && stream.avail_out == 0) code = Z_OK;  // the chunk was only full
  }
  inflateEnd(&stream);
  return code == Z_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The stage traces every step on standard output; libFuzzer reports on standard error.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  std::string expected;
  const bool ends = inflate_whole(body, expected);
  try {
    const std::string output = run_stage(body);
    if (!ends) fail("the stage returned for a stream that does not end");
    if (output != expected) fail("the stage returned other bytes than zlib");
  } catch (const std::runtime_error& failure) {
    const std::string message = failure.what();
    if (!starts_with(message, "Exception during zlib decompression: (") &&
        message != "inflateInit failed while decompressing.") {
      fail("unexpected failure message: " + message);
    }
    if (ends) fail("the stage failed on a stream that ends: " + message);
  }
  return 0;
}
