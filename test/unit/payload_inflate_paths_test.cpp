// The libdeflate path, and zlib's loop run twice as when no block is found for libdeflate (counting first),
// against zlib's step loop as the oracle: the same steps, end and bytes, at a step's edges (an empty output,
// exact multiples of 32 KiB, an empty last block after a full step), past the bound, with trailing bytes and on
// bad data, where zlib's loop itself answers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "../fixtures/generated_text.h"
#include "payload/counting_inflate.h"
#include "payload/inflate_body.h"
#include "payload/whole_trace.h"
#include "payload/zlib_inflate_loop.h"
#include "raw_deflate.h"

namespace {

constexpr std::size_t step = 32768;


// Bytes of every value, which deflate hardly shrinks: the output takes as many steps as the text is long.
std::string varied_text(std::size_t length) { return generated::bytes(length, 12345); }

struct Run {
  std::vector<int> steps;
  payload::InflateEnd end;
  std::string output;
};

void record_step(int code, void* context) { static_cast<std::vector<int>*>(context)->push_back(code); }

enum class Path { zlib_only, libdeflate_first, counting_first };

Run run(const std::string& body, std::size_t most_bytes, Path path) {
  Run result;
  payload::OutputBlocks output;
  std::string copy = body;
  switch (path) {
    case Path::zlib_only:
      result.end = payload::inflate_with_zlib(body, output, most_bytes, record_step, &result.steps);
      break;
    case Path::libdeflate_first:
      result.end = payload::inflate_body(copy, output, most_bytes, record_step, &result.steps);
      break;
    case Path::counting_first:
      result.end = payload::inflate_counting_first(body, output, most_bytes, record_step, &result.steps);
      break;
  }
  const std::size_t size = output.size();
  result.output.assign(output.join().get(), size);
  return result;
}

void expect_same_as_zlib(const std::string& name, const std::string& body, std::size_t most_bytes = SIZE_MAX) {
  const Run expected = run(body, most_bytes, Path::zlib_only);
  for (const Path path : {Path::libdeflate_first, Path::counting_first}) {
    const std::string named = name + (path == Path::counting_first ? ", counting first" : ", libdeflate first");
    const Run actual = run(body, most_bytes, path);
    EXPECT_EQ(actual.steps, expected.steps) << named;
    EXPECT_EQ(actual.end.code, expected.end.code) << named;
    EXPECT_EQ(actual.end.message, expected.end.message) << named;
    EXPECT_TRUE(actual.output == expected.output) << named;
  }
}

TEST(PayloadInflatePaths, TraceAsZlibAtAStepsEdges) {
  const std::size_t sizes[] = {0, 1, step - 1, step, step + 1, 2 * step, 3 * step, 3 * step + 7};
  for (const std::size_t size : sizes) {
    for (const int level : {0, 1, 9}) {
      for (const bool sync_then_empty : {false, true}) {
        const std::string name = std::to_string(size) + " bytes, level " + std::to_string(level) +
                                 (sync_then_empty ? ", empty last block" : "");
        expect_same_as_zlib(name, raw_deflate(varied_text(size), level, sync_then_empty));
        expect_same_as_zlib(name + ", one byte repeated", raw_deflate(std::string(size, 'a'), level, sync_then_empty));
      }
    }
  }
}

TEST(PayloadInflatePaths, WholeTraceCountsTheStepsZlibTakes) {
  struct Case {
    std::size_t size;
    std::vector<int> steps;
  };
  const Case cases[] = {{0, {1}}, {1, {1}}, {step, {1}}, {step + 1, {0, 1}}, {2 * step, {0, 1}}, {3 * step, {0, 0, 1}}};
  for (const Case& c : cases) {
    std::vector<int> steps;
    payload::trace_whole_steps(c.size, record_step, &steps);
    EXPECT_EQ(steps, c.steps) << c.size;
    EXPECT_EQ(steps, run(raw_deflate(std::string(c.size, 'z'), 6), SIZE_MAX, Path::zlib_only).steps) << c.size;
  }
}

TEST(PayloadInflatePaths, StopAsZlibPastTheBound) {
  const std::string body = raw_deflate(varied_text(3 * step), 6);
  for (const std::size_t most : {std::size_t{0}, step - 1, step, step + 1, 2 * step - 1, 2 * step, 3 * step}) {
    expect_same_as_zlib("bound " + std::to_string(most), body, most);
  }
}

TEST(PayloadInflatePaths, FailAndIgnoreTrailingBytesAsZlib) {
  const std::string body = raw_deflate(varied_text(70000), 6);
  expect_same_as_zlib("empty body", "");
  expect_same_as_zlib("cut short", body.substr(0, body.size() / 2));
  expect_same_as_zlib("cut by one byte", body.substr(0, body.size() - 1));
  expect_same_as_zlib("reserved block type", std::string("\x07\x00\x00\x00", 4));
  expect_same_as_zlib("damaged after its first byte", raw_deflate("abc", 6).substr(0, 1) + std::string("\xff\xff\xff", 3));
  expect_same_as_zlib("trailing bytes", body + std::string("\x07trailing\0junk", 14));
}

// Counting first makes a whole output in one block of its size, which is joined without a copy.
TEST(PayloadInflatePaths, CountingFirstMakesAWholeOutputInOneBlockOfItsSize) {
  const std::string text = varied_text(5 * step + 3);
  payload::OutputBlocks output;
  std::vector<int> steps;
  payload::inflate_counting_first(raw_deflate(text, 6), output, SIZE_MAX, record_step, &steps);
  EXPECT_EQ(output.joined_room(), text.size());
  EXPECT_TRUE(std::string(output.join().get(), text.size()) == text);
}

}  // namespace
