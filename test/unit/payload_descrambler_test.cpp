/*
 * Checks that descrambling XORs a string in place with a 255-byte table that starts over when it
 * runs out. The table used here has no zero entry, so a byte that was skipped shows as unchanged.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "payload/descrambler.h"

namespace {

using payload::descramble;

// Entry k holds k + 1, so every result names the table entry that was used.
std::array<std::uint8_t, 255> numbered_table() {
  std::array<std::uint8_t, 255> table{};
  for (std::size_t k = 0; k < table.size(); ++k) table[k] = static_cast<std::uint8_t>(k + 1);
  return table;
}

TEST(PayloadDescrambler, TableIndexRestartsAfterEntry254) {
  const auto table = numbered_table();
  // XOR with a zero byte gives the table entry itself; position 599 is 2 * 255 + 89 and so shows
  // entry 89.
  std::string body(600, '\0');
  descramble(body, table.data(), table.size());

  struct Case {
    std::size_t position;
    std::size_t entry;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{254, 254}, Case{255, 0}, Case{256, 1}, Case{509, 254},
                       Case{510, 0}, Case{599, 89}}) {
    EXPECT_EQ(static_cast<std::uint8_t>(body[c.position]), table[c.entry]) << "body byte " << c.position;
  }
}

TEST(PayloadDescrambler, XorsWithTheEntryAndKeepsTheLength) {
  const auto table = numbered_table();
  std::string body = {'\xff', '\0', 'A'};
  descramble(body, table.data(), table.size());
  // 0xff ^ 1 is 0xfe, 0 ^ 2 is 2, and 'A' ^ 3 is 'B'.
  EXPECT_EQ(body, std::string({'\xfe', '\x02', 'A' ^ 3}));

  std::string empty;
  descramble(empty, table.data(), table.size());
  EXPECT_TRUE(empty.empty());
}

}  // namespace
