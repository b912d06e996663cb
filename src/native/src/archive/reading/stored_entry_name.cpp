#include "archive/reading/stored_entry_name.h"

#include <utility>

#include "zlib.h"

namespace archive {
namespace {

constexpr std::uint16_t unicode_path_field = 0x7075;

std::uint32_t little_endian(const char* bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

// A flagged name needs no field; a field is looked for only where the flag is not set.
StoredEntryName stored_entry_name(std::string bytes, std::uint16_t flags, const char* extra, std::size_t extra_size) {
  StoredEntryName name{std::move(bytes), (flags & utf8_name_flag) != 0, std::nullopt};
  if (!name.utf8_flag && extra_size > 0) name.unicode_path = unicode_path_name(extra, extra_size, name.bytes);
  return name;
}

// A field whose CRC is not the stored name's was written for another name, by a tool that renamed the entry
// and kept its fields.
std::optional<std::string> unicode_path_name(const char* extra, std::size_t size, const std::string& stored) {
  std::size_t at = 0;
  while (size - at >= 4) {
    const std::uint32_t id = little_endian(extra + at, 2);
    const std::size_t length = little_endian(extra + at + 2, 2);
    const char* data = extra + at + 4;
    if (length > size - at - 4) return std::nullopt;
    if (id == unicode_path_field && length >= 5 && data[0] == 1) {
      const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size()));
      if (little_endian(data + 1, 4) != crc) return std::nullopt;
      return std::string(data + 5, length - 5);
    }
    at += 4 + length;
  }
  return std::nullopt;
}

std::optional<std::string> decoded_entry_name(const StoredEntryName& name) {
  return platform::entry_name_to_utf8(name.view());
}

}  // namespace archive
