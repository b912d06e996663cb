// Undoes the byte-wise scrambling that payload producers apply to a body before sending it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace payload {

// XORs every body byte with the table entry at the byte's position modulo table_size.
void descramble(std::string& body, const std::uint8_t* table, std::size_t table_size);

}  // namespace payload
