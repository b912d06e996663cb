#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "archive/reading/password_check.h"

namespace {

// The bytes of the CRC and of the date and time are all different, so that a row passes only by the byte it
// names: the CRC's highest, or the time's high byte (the date, in the upper half, never counts).
TEST(PasswordCheck, TakesTheHighByteOfTheCrcOrOfTheTimeAndNothingElse) {
  constexpr std::uint32_t crc = 0xa1b2c3d4;
  constexpr std::uint32_t dos_datetime = 0x51e25f03;  // date 0x51e2, time 0x5f03
  struct Case {
    const char* what;
    int check_byte;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"the CRC's high byte (written before the data)", 0xa1, true},
      {"the time's high byte (bit 3, CRC after the data)", 0x5f, true},
      {"the CRC's other bytes", 0xb2, false},
      {"the CRC's low byte", 0xd4, false},
      {"the time's low byte", 0x03, false},
      {"the date's high byte", 0x51, false},
      {"the date's low byte", 0xe2, false},
      {"zero", 0x00, false},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(archive::check_byte_fits(row.check_byte, crc, dos_datetime), row.fits) << row.what;
  }
}

}  // namespace
