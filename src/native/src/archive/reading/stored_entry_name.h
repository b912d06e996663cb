// Which bytes of a central-directory record an entry's name is read from, and in which encoding: the one rule
// that the listing and the name fuzz targets share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/paths.h"

namespace archive {

// General-purpose bit 11: the stored name is UTF-8.
constexpr std::uint16_t utf8_name_flag = 0x0800;

// A record's name: its stored bytes, whether they are flagged as UTF-8, and where they are not, the name of an
// Info-ZIP Unicode Path field whose CRC is that of the stored bytes.
struct StoredEntryName {
  std::string bytes;
  bool utf8_flag = false;
  std::optional<std::string> unicode_path;

  platform::StoredName view() const { return {bytes, utf8_flag, unicode_path ? &*unicode_path : nullptr}; }
};

// The name of a record with these general-purpose flags and these extra fields.
StoredEntryName stored_entry_name(std::string bytes, std::uint16_t flags, const char* extra, std::size_t extra_size);

// The name of an Info-ZIP Unicode Path field (0x7075, version 1) among a record's extra fields, where the
// field's CRC-32 is that of the stored name; none otherwise.
std::optional<std::string> unicode_path_name(const char* extra, std::size_t size, const std::string& stored);

// The name as the module's UTF-8 names (platform::entry_name_to_utf8); none for bytes that are not valid in
// their encoding.
std::optional<std::string> decoded_entry_name(const StoredEntryName& name);

}  // namespace archive
