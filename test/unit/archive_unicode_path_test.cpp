#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "archive/reading/stored_entry_name.h"

namespace {

using archive::unicode_path_name;

std::string little_endian(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

std::string field(std::uint16_t id, const std::string& data) {
  return little_endian(id, 2) + little_endian(static_cast<std::uint32_t>(data.size()), 2) + data;
}

// CRC-32 of "Grusse.txt", as Python's zlib.crc32 gives it.
constexpr std::uint32_t stored_crc = 0x077613B6;

std::string unicode_path(std::uint32_t crc, const std::string& name, char version = 1) {
  return field(0x7075, std::string(1, version) + little_endian(crc, 4) + name);
}

TEST(UnicodePathName, TakesTheFieldOnlyWhereItsCrcIsTheStoredName) {
  const std::string name = "Gr\xC3\xBC\xC3\x9F" "e.txt";
  const std::string timestamp = field(0x5455, std::string(5, '\x01'));
  struct Case {
    const char* what;
    std::string extra;
    std::optional<std::string> expected;
  };
  for (const Case& c : {Case{"alone", unicode_path(stored_crc, name), name},
                        Case{"after another field", timestamp + unicode_path(stored_crc, name), name},
                        Case{"the CRC of another name", unicode_path(stored_crc ^ 1, name), std::nullopt},
                        Case{"version 2", unicode_path(stored_crc, name, 2), std::nullopt},
                        Case{"no such field", timestamp, std::nullopt},
                        Case{"a field cut short", unicode_path(stored_crc, name).substr(0, 9), std::nullopt},
                        Case{"a header longer than the fields", field(0x7075, "x").substr(0, 3), std::nullopt}}) {
    EXPECT_EQ(unicode_path_name(c.extra.data(), c.extra.size(), "Grusse.txt"), c.expected) << c.what;
  }
}

}  // namespace
