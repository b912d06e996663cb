#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "text/fitted_block.h"

namespace {

// A block is moved into one of its text's size only when its room passes the text by more than an eighth.
TEST(TextFittedBlock, MovesATextOnlyOutOfAMuchLargerBlock) {
  struct Case {
    std::size_t length;
    std::size_t room;
    bool moved;
  };
  const Case cases[] = {
      {800, 800, false}, {800, 900, false}, {800, 901, true}, {800, 1600, true}, {0, 64, true}, {0, 0, false},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.length) + " bytes in " + std::to_string(c.room);
    std::unique_ptr<char[]> block(new char[c.room]);
    const std::string text(c.length, 'q');
    std::memcpy(block.get(), text.data(), c.length);
    const char* const before = block.get();
    std::size_t room = c.room;
    text::fit_block(block, c.length, room);
    EXPECT_EQ(block.get() != before, c.moved) << name;
    EXPECT_EQ(room, c.moved ? c.length : c.room) << name;
    EXPECT_EQ(std::string(block.get(), c.length), text) << name;
  }
}

}  // namespace
