#include <gtest/gtest.h>

#include "common/assertions.h"

namespace {

// A checked build stops at a broken invariant and says which and where; another build does not even evaluate
// the condition, so a check costs the modules that ship nothing.
TEST(Assertions, StopACheckedBuildAndAreNotEvaluatedInOthers) {
  int evaluated = 0;
  const auto holds = [&evaluated](bool value) {
    ++evaluated;
    return value;
  };
  ADDON_ASSERT(holds(true));
  if (common::assertions_enabled) {
    EXPECT_EQ(evaluated, 1);
    EXPECT_DEATH(ADDON_ASSERT(holds(1 + 1 == 3)),
                 R"(test/unit/common_assertions_test\.cpp:[0-9]+: assertion failed: holds\(1 \+ 1 == 3\))");
  } else {
    ADDON_ASSERT(holds(false));
    EXPECT_EQ(evaluated, 0);
  }
}

}  // namespace
