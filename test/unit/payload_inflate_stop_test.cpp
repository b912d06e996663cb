// The inflate stage's stop check: consulted about once a mebibyte of output on zlib's loop and before each of
// libdeflate's tries, it ends the stage with InflateStopped and no trace line past the steps made; a check that
// never says stop changes nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "../fixtures/generated_text.h"
#include "raw_deflate.h"
#include "config/configuration.h"
#include "payload/inflate_stage.h"
#include "payload/stop_check.h"

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

std::string deflated(const std::string& text) { return scrambled(raw_deflate(text, 6)); }

struct StageRun {
  bool stopped = false;
  std::string output;
  std::string trace;
  int consultations = 0;
};

// `stop_at` 0: a check that never says stop; n: one that says stop at its n-th consultation.
StageRun run_stage(const std::string& body, std::size_t most_bytes, int stop_at) {
  StageRun run;
  const payload::StopCheck check = [&run, stop_at] { return ++run.consultations == stop_at; };
  testing::internal::CaptureStdout();
  try {
    payload::InflatedPayload inflated = payload::inflate_payload(body, most_bytes, payload::Trace::written, check);
    const std::size_t size = inflated.output.size();
    run.output.assign(inflated.output.join().get(), size);
  } catch (const payload::InflateStopped&) {
    run.stopped = true;
  }
  run.trace = testing::internal::GetCapturedStdout();
  return run;
}

std::size_t lines(const std::string& trace) {
  std::size_t count = 0;
  for (const char c : trace) count += c == '\n' ? 1 : 0;
  return count;
}

struct Path {
  const char* name;
  std::string body;
  std::size_t most_bytes;
};

// 24 MiB of one byte: libdeflate takes it whole after several tries, its room doubling from 64 KiB. 6 MiB of
// bytes of every value under a bound of 4 MiB: the stream does not end within the bound, so zlib's loop makes
// the output.
const Path paths[] = {
    {"libdeflate", deflated(std::string(24 * MiB, 'a')), SIZE_MAX},
    {"zlib's loop", deflated(generated::bytes(6 * MiB, 99)), 4 * MiB},
};

TEST(PayloadInflateStop, ANeverStoppingCheckChangesNothing) {
  for (const Path& path : paths) {
    const StageRun unchecked = [&] {
      StageRun run;
      testing::internal::CaptureStdout();
      payload::InflatedPayload inflated = payload::inflate_payload(path.body, path.most_bytes);
      const std::size_t size = inflated.output.size();
      run.output.assign(inflated.output.join().get(), size);
      run.trace = testing::internal::GetCapturedStdout();
      return run;
    }();
    const StageRun checked = run_stage(path.body, path.most_bytes, 0);
    EXPECT_FALSE(checked.stopped) << path.name;
    EXPECT_TRUE(checked.output == unchecked.output) << path.name;
    EXPECT_EQ(checked.trace, unchecked.trace) << path.name;
    EXPECT_GT(lines(unchecked.trace), 100u) << path.name;
    // Consulted at least once a mebibyte of output, and not at every step.
    EXPECT_GE(checked.consultations, static_cast<int>(checked.output.size() / MiB)) << path.name;
    EXPECT_LT(checked.consultations, static_cast<int>(lines(checked.trace) / 8)) << path.name;
  }
}

// libdeflate's path writes its trace only once the output is whole, so a stop between its tries leaves none;
// zlib's loop stops between steps, after a whole number of mebibytes, its trace lines a start of the full one.
TEST(PayloadInflateStop, ACheckThatSaysStopEndsTheStageWithoutFurtherTrace) {
  for (const Path& path : paths) {
    const StageRun full = run_stage(path.body, path.most_bytes, 0);
    for (const int stop_at : {1, 2, 3, 5}) {
      const std::string name = std::string(path.name) + ", stop at consultation " + std::to_string(stop_at);
      const StageRun run = run_stage(path.body, path.most_bytes, stop_at);
      EXPECT_TRUE(run.stopped) << name;
      EXPECT_EQ(run.output, "") << name;
      EXPECT_EQ(run.consultations, stop_at) << name;
      EXPECT_EQ(full.trace.compare(0, run.trace.size(), run.trace), 0) << name;
      EXPECT_EQ(lines(run.trace) % payload::StopPoint::steps_between_checks, 0u) << name;
      EXPECT_LE(lines(run.trace), payload::StopPoint::steps_between_checks * static_cast<std::size_t>(stop_at))
          << name;
    }
  }
  EXPECT_EQ(run_stage(paths[0].body, paths[0].most_bytes, 3).trace, "");
  EXPECT_GT(lines(run_stage(paths[1].body, paths[1].most_bytes, 5).trace), 0u);
}

}  // namespace
