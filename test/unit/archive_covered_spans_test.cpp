/*
 * Runs sequences of spans through CoveredSpans, a fresh one for each case, and compares the
 * answers of add with the expected ones. Spans are half-open: 10 to 20 and 20 to 30 share no byte,
 * so both are accepted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "archive/reading/covered_spans.h"

namespace {

using archive::CoveredSpans;

TEST(CoveredSpans, RefusesEveryByteThatIsAlreadyCovered) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    // One answer for each span, in the same order; the vectors must be equally long, or the
    // comparison fails.
    std::vector<bool> added;
  };
  const std::vector<Case> cases = {
      {"side by side, in any order", {{10, 20}, {20, 30}, {0, 10}}, {true, true, true}},
      {"the same span twice", {{10, 20}, {10, 20}}, {true, false}},
      {"inside another", {{10, 20}, {12, 18}}, {true, false}},
      {"around another", {{10, 20}, {5, 25}}, {true, false}},
      {"over the start of another", {{10, 20}, {5, 11}}, {true, false}},
      {"over the end of another", {{10, 20}, {19, 25}}, {true, false}},
      {"between two, touching both", {{0, 10}, {20, 30}, {10, 20}}, {true, true, true}},
      {"between two, into the second", {{0, 10}, {20, 30}, {10, 21}}, {true, true, false}},
      {"a refused span is not kept", {{10, 20}, {15, 40}, {30, 40}}, {true, false, true}},
      {"empty spans cover nothing", {{10, 20}, {15, 15}, {15, 15}}, {true, true, true}},
      {"up to the end of the number range", {{100, UINT64_MAX}, {0, 100}, {99, 101}}, {true, true, false}},
  };
  for (const Case& c : cases) {
    CoveredSpans covered;
    std::vector<bool> added;
    // Order matters: an answer depends on the spans accepted before it, while a refused span must
    // leave no trace.
    for (const auto& [begin, end] : c.spans) added.push_back(covered.add(begin, end));
    EXPECT_EQ(added, c.added) << c.what;
  }
}

}  // namespace
