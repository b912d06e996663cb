#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "archive/ahead/pool_schedule.h"

namespace {

using archive::PoolSchedule;
using State = PoolSchedule::State;
using Kind = PoolSchedule::Claim::Kind;

// One step of a thread or of the turn, and what the schedule must answer.
struct Step {
  enum class Act { claim, finish, take, stop } act;
  std::size_t index;    // the entry finished or taken; for claim, the entry expected
  State state;          // finish: the outcome; take: the state expected
  Kind kind = Kind::entry;  // claim: what is expected
};

Step claims(std::size_t index) { return {Step::Act::claim, index, State::waiting}; }
Step claims_nothing(Kind kind) { return {Step::Act::claim, 0, State::waiting, kind}; }
Step finishes(std::size_t index, State outcome) { return {Step::Act::finish, index, outcome}; }
Step takes(std::size_t index, State expected) { return {Step::Act::take, index, expected}; }
Step stops() { return {Step::Act::stop, 0, State::waiting}; }

struct Case {
  const char* what;
  std::vector<std::uint64_t> sizes;
  std::size_t first;
  std::size_t window;
  std::uint64_t most_bytes;
  std::vector<Step> steps;
};

TEST(PoolSchedule, EachStateMovesOnOnlyAsItsTableSays) {
  const std::vector<Case> cases = {
      {"a thread's outcome is what the turn takes",
       {1, 1, 1, 1},
       1,
       8,
       100,
       {claims(1), claims(2), claims(3), finishes(1, State::placed), finishes(2, State::written),
        finishes(3, State::not_written), takes(1, State::placed), takes(2, State::written),
        takes(3, State::not_written), claims_nothing(Kind::done)}},
      {"an entry whose turn comes first is the turn's, and no thread claims it",
       {1, 1, 1},
       0,
       8,
       100,
       {takes(0, State::not_written), takes(1, State::not_written), claims(2), finishes(2, State::placed),
        takes(2, State::placed), claims_nothing(Kind::done)}},
      {"the window holds so many entries ahead of the turn",
       {1, 1, 1, 1, 1, 1},
       0,
       2,
       100,
       {claims(0), claims(1), claims_nothing(Kind::no_room), finishes(0, State::placed), takes(0, State::placed),
        claims(2), claims_nothing(Kind::no_room)}},
      {"the data ahead stays within its bound; a bigger entry waits until nothing is ahead",
       {60, 60, 200, 1},
       0,
       8,
       100,
       {claims(0), claims_nothing(Kind::no_room), finishes(0, State::written), takes(0, State::written), claims(1),
        claims_nothing(Kind::no_room), finishes(1, State::placed), takes(1, State::placed), claims(2),
        claims_nothing(Kind::no_room)}},
      {"a stop ends every claim",
       {1, 1, 1},
       0,
       8,
       100,
       {claims(0), stops(), claims_nothing(Kind::done), finishes(0, State::written), takes(0, State::written)}},
  };
  for (const Case& test : cases) {
    PoolSchedule schedule(test.sizes, test.first, test.window, test.most_bytes, 2);
    for (std::size_t number = 0; number < test.steps.size(); ++number) {
      const Step& step = test.steps[number];
      const std::string where = std::string(test.what) + ", step " + std::to_string(number);
      switch (step.act) {
        case Step::Act::claim: {
          const PoolSchedule::Claim claimed = schedule.try_claim();
          ASSERT_EQ(claimed.kind, step.kind) << where;
          if (step.kind == Kind::entry) {
            EXPECT_EQ(claimed.index, step.index) << where;
            EXPECT_EQ(schedule.state(step.index), State::writing) << where;
          }
          break;
        }
        case Step::Act::finish: schedule.finish(step.index, step.state); break;
        case Step::Act::take:
          EXPECT_EQ(schedule.take(step.index), step.state) << where;
          EXPECT_EQ(schedule.state(step.index), State::taken) << where;
          EXPECT_EQ(schedule.ended(), step.index) << where;
          break;
        case Step::Act::stop: schedule.stop(); break;
      }
    }
  }
}

// The turn that meets an entry being written waits for it, and a thread waiting for room goes on once the turn
// has moved the window.
TEST(PoolSchedule, TheTurnWaitsForAnEntryBeingWrittenAndAThreadForRoom) {
  PoolSchedule schedule({1, 1, 1}, 0, 2, 100, 1);
  ASSERT_EQ(schedule.claim(), std::optional<std::size_t>(0));
  ASSERT_EQ(schedule.claim(), std::optional<std::size_t>(1));
  std::optional<std::size_t> third;
  std::thread thread([&] {
    schedule.finish(0, State::written);
    schedule.finish(1, State::placed);
    third = schedule.claim();  // waits until the turn has taken an entry
  });
  EXPECT_EQ(schedule.take(0), State::written);
  EXPECT_EQ(schedule.take(1), State::placed);
  thread.join();
  EXPECT_EQ(third, std::optional<std::size_t>(2));
}

}  // namespace
