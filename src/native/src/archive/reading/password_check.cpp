#include "archive/reading/password_check.h"

namespace archive {

bool check_byte_fits(int check_byte, std::uint32_t crc, std::uint32_t dos_datetime) {
  // The DOS time is the low half of the date and time as minizip reads them.
  const int crc_high = static_cast<int>((crc >> 24) & 0xff);
  const int time_high = static_cast<int>((dos_datetime >> 8) & 0xff);
  return check_byte == crc_high || check_byte == time_high;
}

}  // namespace archive
