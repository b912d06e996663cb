// Micro-benchmarks of the core's kernels, for finding where the time of a script call goes: each SHA-1
// compression, HMAC-SHA1, base64, descrambling and the whole inflate stage.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../../test/fixtures/generated_text.h"
#include "config/configuration.h"
#include "payload/descrambler.h"
#include "payload/inflate_stage.h"
#include "platform/cpu_features.h"
#include "signing/base64.h"
#include "signing/hmac_sha1.h"
#include "signing/sha1_compression.h"

namespace {

// Printable characters that deflate shrinks by a fifth.
std::string text_of(std::size_t length) { return generated::bytes(length, 7, ' ', 95); }

// Shared body of both registered variants. The processor is asked before the SHA-extension
// function is run, because executing those instructions where they are not supported would end the
// whole benchmark program; such a variant is reported as an error instead, and the others go on.
void compression(benchmark::State& state, signing::sha1_compression::Function function, bool needs_extensions) {
  if (needs_extensions && !platform::cpu_has_sha_extensions()) {
    state.SkipWithError("this processor has no SHA extensions");
    return;
  }
  // The argument counts 64-byte blocks, so 1024 makes 65,536 bytes, and the division by 64 in the
  // loop is exact.
  const std::string blocks = text_of(64 * static_cast<std::size_t>(state.range(0)));
  // These are SHA-1's standard starting values. They are set once, outside the loop, so resetting
  // them is not part of the measured time.
  std::uint32_t chaining[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::uint32_t work[16];
  for (auto _ : state) {
    function(chaining, work, reinterpret_cast<const std::uint8_t*>(blocks.data()), blocks.size() / 64);
    benchmark::DoNotOptimize(chaining);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blocks.size()));
}
// One block per call shows the cost of the call itself; 1024 blocks spread that cost and show the
// sustained rate.
BENCHMARK_CAPTURE(compression, portable, signing::sha1_compression::portable, false)->Arg(1)->Arg(1024);
BENCHMARK_CAPTURE(compression, sha_extensions, signing::sha1_compression::sha_extensions, true)->Arg(1)->Arg(1024);

void hmac(benchmark::State& state, signing::HmacSha1::Compression which) {
  const std::string text = text_of(static_cast<std::size_t>(state.range(0)));
  // At 14 bytes the key is shorter than SHA-1's 64-byte block, so HMAC pads it and needs no extra
  // hashing to shorten it.
  const std::string key = "fourteen bytes";
  std::uint8_t digest[signing::HmacSha1::digest_size];
  for (auto _ : state) {
    // The engine is built inside the loop, so its set-up is timed with every digest, which weighs
    // far more at 64 bytes than at 1 MiB.
    signing::HmacSha1 engine(which);
    engine.compute(text.data(), text.size(), key.data(), key.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(hmac, fastest, signing::HmacSha1::Compression::fastest)->Arg(64)->Arg(1 << 20);
BENCHMARK_CAPTURE(hmac, portable, signing::HmacSha1::Compression::portable)->Arg(64)->Arg(1 << 20);

void base64(benchmark::State& state) {
  const std::string bytes = text_of(static_cast<std::size_t>(state.range(0)));
  // The output room is made once, before the loop, so that only the encoding is timed and not an
  // allocation.
  std::string text(signing::base64_encoded_size(bytes.size()), '\0');
  for (auto _ : state) {
    signing::base64_encode_to(bytes.data(), bytes.size(), text.data());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(base64)->Arg(16)->Arg(1 << 20);

void descramble(benchmark::State& state) {
  std::string body = text_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Works on the same buffer in every iteration, so each pass takes what the last one left; only
    // the first sees the generated text.
    payload::descramble(body, config::payload_scramble_table, config::payload_scramble_table_size);
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(descramble)->Arg(1 << 20);

// A scrambled raw-deflate body of `length` bytes of text, as payload producers make it.
std::string scrambled_body(std::size_t length) {
  const std::string text = text_of(length);
  z_stream stream{};
  // Negative window bits make zlib write raw deflate, with no zlib header or checksum trailer,
  // over a 32 KiB window.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // The bound is asked for after the initialisation because it depends on the stream's settings.
  // With that much room, the single Z_FINISH call below can complete the stream.
  std::string body(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(body.data());
  stream.avail_out = static_cast<uInt>(body.size());
  deflate(&stream, Z_FINISH);
  body.resize(stream.total_out);
  deflateEnd(&stream);
  // The descrambler also does the scrambling, which relies on a second application undoing the
  // first.
  payload::descramble(body, config::payload_scramble_table, config::payload_scramble_table_size);
  return body;
}

void inflate_stage(benchmark::State& state) {
  const std::string body = scrambled_body(static_cast<std::size_t>(state.range(0)));
  // The stage's trace lines go to a string for the run, not into the benchmark's table.
  std::ostringstream trace;
  // The old buffer is kept and must be put back before this function returns: std::cout outlives
  // the local trace and would otherwise point to a destroyed buffer.
  std::streambuf* const standard_output = std::cout.rdbuf(trace.rdbuf());
  for (auto _ : state) {
    benchmark::DoNotOptimize(payload::inflate_payload(body, SIZE_MAX).output.join());
    // Emptied in each iteration, so the collected trace does not grow with the iteration count.
    trace.str({});
  }
  std::cout.rdbuf(standard_output);
  // Counts the inflated length, not the smaller compressed body, so the rate is in bytes of
  // output.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(inflate_stage)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
