#include <gtest/gtest.h>
#include <sched.h>

#include "archive/ahead/staging_pool.h"
#include "archive/extraction_settings.h"

namespace {

// The calling thread's processors for the test's length, as `taskset` gives a process.
class Affinity {
 public:
  explicit Affinity(int processors) {
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int processor = 0, found = 0; found < processors && processor < CPU_SETSIZE; ++processor) {
      if (CPU_ISSET(processor, &saved_)) {
        CPU_SET(processor, &set);
        ++found;
      }
    }
    applied_ = sched_setaffinity(0, sizeof set, &set) == 0;
  }
  ~Affinity() { sched_setaffinity(0, sizeof saved_, &saved_); }
  bool applied() const { return applied_; }

 private:
  cpu_set_t saved_;
  bool applied_ = false;
};

TEST(PoolSize, ComesFromTheProcessorsTheProcessMayUse) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "needs three processors";
  const archive::ExtractionSettings settings;
  for (const unsigned processors : {1u, 2u, 3u}) {
    const Affinity affinity(static_cast<int>(processors));
    ASSERT_TRUE(affinity.applied());
    // One processor starts no pool.
    EXPECT_EQ(archive::pool_size(settings, 10000), processors) << processors << " processors";
  }
}

}  // namespace
