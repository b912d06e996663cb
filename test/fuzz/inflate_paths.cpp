// Any raw deflate body through both inflate paths: zlib's step loop alone, and libdeflate with that loop
// behind it. Both must end with the same code and message, trace the same steps and give the same bytes.
// The first input byte sets the output past which both stop, so that early stops are met as well.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "payload/inflate_body.h"
#include "payload/output_blocks.h"
#include "payload/zlib_inflate_loop.h"

namespace {

struct Run {
  std::vector<int> steps;
  payload::InflateEnd end;
  std::string output;
};

void record_step(int code, void* context) { static_cast<std::vector<int>*>(context)->push_back(code); }

std::string joined(payload::OutputBlocks& blocks) {
  const std::size_t size = blocks.size();
  return std::string(blocks.join().get(), size);
}

Run zlib_only(const std::string& body, std::size_t most_bytes) {
  Run run;
  payload::OutputBlocks output;
  run.end = payload::inflate_with_zlib(body, output, most_bytes, record_step, &run.steps);
  run.output = joined(output);
  return run;
}

Run both_paths(std::string body, std::size_t most_bytes) {
  Run run;
  payload::OutputBlocks output;
  run.end = payload::inflate_body(body, output, most_bytes, record_step, &run.steps);
  run.output = joined(output);
  return run;
}

// 255 is no bound and 254 none at all; the rest are bounds at a step's edges: 32767, 32768, 32769, 65535, ...
std::size_t bound(std::uint8_t byte) {
  if (byte == 255) return SIZE_MAX;
  if (byte == 254) return 0;
  return (byte / 3 + 1) * std::size_t{32768} + byte % 3 - 1;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t most_bytes = bound(data[0]);
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Run expected = zlib_only(body, most_bytes);
  const Run actual = both_paths(body, most_bytes);
  if (actual.end.code != expected.end.code) fail("the paths end with other codes");
  if (actual.end.message != expected.end.message) fail("the paths end with other messages");
  if (actual.steps != expected.steps) fail("the paths trace other steps");
  if (actual.output != expected.output) fail("the paths give other bytes");
  return 0;
}
