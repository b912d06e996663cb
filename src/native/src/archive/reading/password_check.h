// Whether the password opens an encrypted entry, told by the check byte before any of its data is read.
#pragma once

#include <cstdint>

namespace archive {

// ZipCrypto writers set the last decrypted header byte to the high byte of the entry's CRC-32, or, when they
// write the CRC after the data (general-purpose bit 3), to the high byte of its DOS time; Info-ZIP checks the
// one the bit names. Either is taken whatever the bit says, so that no archive that extracted before the
// check is refused; a wrong password still passes about once in 128 and fails later, as before.
bool check_byte_fits(int check_byte, std::uint32_t crc, std::uint32_t dos_datetime);

}  // namespace archive
