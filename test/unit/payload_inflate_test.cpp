#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "../fixtures/generated_text.h"
#include "config/configuration.h"
#include "payload/inflate_stage.h"
#include "raw_deflate.h"

namespace {

using payload::inflate_payload;



// Text that compresses poorly, so that a cut-off body still needs several steps.
// Bytes of every value, which deflate hardly shrinks: the output takes as many steps as the text is long.
std::string varied_text(std::size_t length) { return generated::bytes(length, 12345); }

struct StageRun {
  std::string output;
  bool whole = false;
  std::string error;  // empty on success
  std::string trace;
};

StageRun run_stage(const std::string& body, std::size_t most_bytes = SIZE_MAX) {
  StageRun run;
  testing::internal::CaptureStdout();
  try {
    payload::InflatedPayload inflated = inflate_payload(body, most_bytes);
    run.whole = inflated.whole;
    const std::size_t size = inflated.output.size();
    run.output.assign(inflated.output.join().get(), size);
  } catch (const std::runtime_error& e) {
    run.error = e.what();
  }
  run.trace = testing::internal::GetCapturedStdout();
  return run;
}

TEST(PayloadInflate, DecodesWholeOutputWithOneTraceLinePerStep) {
  const std::string with_zero("before\0after \xc3\xa9", 15);
  struct Case {
    const char* name;
    std::string text;
    const char* trace;
  };
  const Case cases[] = {
      {"small text", "hello, payload", "4444:1\n"},
      {"zero byte inside", with_zero, "4444:1\n"},
      {"empty text", "", "4444:1\n"},
      {"two full chunks and a rest", std::string(70000, 'x'), "4444:0\n4444:0\n4444:1\n"},
  };
  for (const Case& c : cases) {
    const StageRun run = run_stage(scrambled(raw_deflate(c.text, Z_BEST_COMPRESSION)));
    EXPECT_EQ(run.error, "") << c.name;
    EXPECT_TRUE(run.whole) << c.name;
    EXPECT_EQ(run.output, c.text) << c.name;
    EXPECT_EQ(run.trace, c.trace) << c.name;
  }
}

// An output of several megabytes, not a whole number of chunks: every byte in order, a step per chunk.
TEST(PayloadInflate, DecodesAnOutputOfManyChunksWhole) {
  const std::string text = varied_text((std::size_t{2} << 20) + 32768 + 1);
  const StageRun run = run_stage(scrambled(raw_deflate(text, Z_BEST_COMPRESSION)));
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.output.size(), text.size());
  EXPECT_TRUE(run.output == text);
  const std::size_t chunks = (text.size() + 32767) / 32768;
  std::string full_steps;
  for (std::size_t i = 0; i + 1 != chunks; ++i) full_steps += "4444:0\n";
  EXPECT_TRUE(run.trace == full_steps + "4444:1\n" || run.trace == full_steps + "4444:0\n4444:1\n")
      << run.trace.size() << " bytes of trace";
}

// 70 000 bytes take three steps, of 32768, 32768 and 4464 bytes; the stage stops after the step whose output
// passes the most, unless that step ended the stream.
TEST(PayloadInflate, StopsAfterTheStepWhoseOutputPassesTheMost) {
  const std::string text = varied_text(70000);
  struct Case {
    std::size_t most_bytes;
    bool whole;
    std::size_t output_size;
    const char* trace;
  };
  const Case cases[] = {
      {0, false, 32768, "4444:0\n"},
      {32767, false, 32768, "4444:0\n"},
      {32768, false, 65536, "4444:0\n4444:0\n"},
      {65535, false, 65536, "4444:0\n4444:0\n"},
      {65536, true, 70000, "4444:0\n4444:0\n4444:1\n"},
      {69999, true, 70000, "4444:0\n4444:0\n4444:1\n"},
  };
  for (const Case& c : cases) {
    const StageRun run = run_stage(scrambled(raw_deflate(text, Z_BEST_COMPRESSION)), c.most_bytes);
    EXPECT_EQ(run.error, "") << c.most_bytes;
    EXPECT_EQ(run.whole, c.whole) << c.most_bytes;
    EXPECT_TRUE(run.output == text.substr(0, c.output_size)) << c.most_bytes << ": " << run.output.size() << " bytes";
    EXPECT_EQ(run.trace, c.trace) << c.most_bytes;
  }
}

TEST(PayloadInflate, IgnoresBytesAfterTheDeflateData) {
  const std::string text = varied_text(1000);
  const StageRun run =
      run_stage(scrambled(raw_deflate(text, Z_BEST_COMPRESSION) + std::string("\x07trailing\0junk", 14)));
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.output, text);
  EXPECT_EQ(run.trace, "4444:1\n");
}

TEST(PayloadInflate, ReportsFailuresWithZlibCodeAndMessage) {
  const std::string deflated = raw_deflate(varied_text(70000), Z_BEST_COMPRESSION);
  struct Case {
    const char* name;
    std::string body;
    const char* error;
    const char* trace;
  };
  const Case cases[] = {
      {"empty body", "", "Exception during zlib decompression: (-5) ", "4444:-5\n"},
      // Half of the data yields one full chunk, a partial step, then no progress.
      {"truncated body", scrambled(deflated.substr(0, deflated.size() / 2)),
       "Exception during zlib decompression: (-5) ", "4444:0\n4444:0\n4444:-5\n"},
      // 0x07: a final block of the reserved type 3.
      {"corrupt block header", scrambled("\x07\x00\x00\x00"), "Exception during zlib decompression: (-3) invalid block type",
       "4444:-3\n"},
  };
  for (const Case& c : cases) {
    const StageRun run = run_stage(c.body);
    EXPECT_EQ(run.error, c.error) << c.name;
    EXPECT_EQ(run.output, "") << c.name;
    EXPECT_EQ(run.trace, c.trace) << c.name;
  }
}

}  // namespace
