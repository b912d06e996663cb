#include "payload/descrambler.h"

namespace payload {

void descramble(std::string& body, const std::uint8_t* table, std::size_t table_size) {
  // The table position runs beside the body position instead of being divided out for every byte.
  char* const bytes = body.data();
  const std::size_t length = body.size();
  for (std::size_t start = 0; start < length; start += table_size) {
    const std::size_t run = length - start < table_size ? length - start : table_size;
    for (std::size_t j = 0; j < run; ++j) {
      bytes[start + j] = static_cast<char>(static_cast<std::uint8_t>(bytes[start + j]) ^ table[j]);
    }
  }
}

}  // namespace payload
