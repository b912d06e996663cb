#include "payload/descrambler.h"

namespace payload {

void descramble(std::string& body, const std::uint8_t* table, std::size_t table_size) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    body[i] = static_cast<char>(static_cast<std::uint8_t>(body[i]) ^ table[i % table_size]);
  }
}

}  // namespace payload
