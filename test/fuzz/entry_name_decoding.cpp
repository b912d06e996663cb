// Entry names from their record to their output path: which bytes are read (the UTF-8 flag, an Info-ZIP
// Unicode Path field, the code page), the decoding itself, then the name rules and the output path. The input
// is a selector byte (bits 0-2 pick the destination, bit 3 sets the UTF-8 flag, bits 4-7 set flag bits 0-3,
// which say nothing of the name), the length of the extra fields in one byte, the extra fields, and the
// stored name. Checked: a Unicode Path field is taken only where its CRC is the stored name's; a name read as
// UTF-8 comes out as it is where it is valid UTF-8, and not at all where it is not; a name read in the code
// page comes out as valid UTF-8, and under code page 932 (ADDON_EXPECTED_CODEPAGE=932) with its ASCII
// characters, separators among them, exactly where Shift-JIS has single bytes, never at a trail byte, while a
// name of characters that the code page surely has is never refused; an accepted name stays in the
// destination (output_path_checks.h). POSIX hosts take the stored bytes as they are, so there only the choice
// of the bytes is reached. Built for libFuzzer on Linux, and with test/fuzz/replay/replay_main.cpp for
// Windows, where the system's own code page decodes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "archive/writing/entry_names.h"
#include "archive/reading/stored_entry_name.h"
#include "output_path_checks.h"
#include "platform/paths.h"

namespace {

struct Input {
  std::string destination;
  std::uint16_t flags = 0;
  std::string extra;
  std::string name;
};

std::optional<Input> read_input(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return std::nullopt;
  const std::vector<std::string>& destinations = fuzzing::destinations();
  Input input;
  input.destination = destinations[(data[0] & 0x07) % destinations.size()];
  input.flags = static_cast<std::uint16_t>(((data[0] & 0x08) != 0 ? archive::utf8_name_flag : 0) | (data[0] >> 4));
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::size_t extra_size = std::min<std::size_t>(data[1], size - 2);
  input.extra.assign(bytes + 2, extra_size);
  input.name.assign(bytes + 2 + extra_size, size - 2 - extra_size);
  return input;
}

// CRC-32 bit by bit, apart from zlib's tables.
std::uint32_t crc32_of(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc ^= static_cast<unsigned char>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

struct Field {
  std::uint32_t id;
  std::string data;
};
// The extra fields, where they fill the blob exactly; none when the last one runs past it or bytes are left.
std::optional<std::vector<Field>> fields_of(const std::string& extra) {
  std::vector<Field> fields;
  std::size_t at = 0;
  while (at < extra.size()) {
    if (extra.size() - at < 4) return std::nullopt;
    const std::size_t length = little_endian(extra, at + 2, 2);
    if (extra.size() - at - 4 < length) return std::nullopt;
    fields.push_back({little_endian(extra, at, 2), extra.substr(at + 4, length)});
    at += 4 + length;
  }
  return fields;
}

// Whether the blob holds, at any offset, a 0x7075 field of version 1 that carries the stored name's CRC and this
// name.
bool is_unicode_path_of(const std::string& extra, const std::string& stored, const std::string& name) {
  const std::string field = std::string("\x75\x70", 2);
  for (std::size_t at = extra.find(field); at != std::string::npos; at = extra.find(field, at + 1)) {
    if (extra.size() - at < 9) continue;
    const std::size_t length = little_endian(extra, at + 2, 2);
    if (length < 5 || extra.size() - at - 4 < length || extra[at + 4] != 1) continue;
    if (little_endian(extra, at + 5, 4) == crc32_of(stored) && extra.compare(at + 9, length - 5, name) == 0) {
      return true;
    }
  }
  return false;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_valid_utf8(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++at;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07;
    } else {
      return false;
    }
    if (text.size() - at < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      const unsigned char next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

// The ASCII characters of a Shift-JIS (code page 932) text, in order: a lead byte and the byte after it are
// one character beyond ASCII, whatever that byte is (0x5C, the byte of '\', among them).
std::string ascii_of_code_page_932(const std::string& bytes) {
  std::string ascii;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
      ++at;
    } else if (byte < 0x80) {
      ascii.push_back(static_cast<char>(byte));
    }
  }
  return ascii;
}

// Whether every character of the name is one that code page 932 has: ASCII, halfwidth katakana, the kanji of
// lead bytes 0x89-0x97 (rows 17-46 of JIS level 1, which have no gaps), and ソフト.
bool is_assigned_in_code_page_932(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF)) continue;
    if (at + 1 == bytes.size()) return false;
    const unsigned char trail = static_cast<unsigned char>(bytes[++at]);
    const bool kanji = byte >= 0x89 && byte <= 0x97 && trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
    const bool katakana = byte == 0x83 && (trail == 0x5C || trail == 0x74 || trail == 0x67);
    if (!kanji && !katakana) return false;
  }
  return true;
}

std::string ascii_of_utf8(const std::string& text) {
  std::string ascii;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x80) ascii.push_back(c);
  }
  return ascii;
}

// The code page the run says the host has; 0 when it says none.
unsigned expected_code_page() {
  static const unsigned code_page = [] {
    const char* value = std::getenv("ADDON_EXPECTED_CODEPAGE");
    return value != nullptr ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : 0u;
  }();
  return code_page;
}

[[noreturn]] void fail(const char* what, const Input& input) {
  std::string hex;
  for (const char c : input.name) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(c));
    hex += byte;
  }
  std::fprintf(stderr, "%s: flags %04x, %zu bytes of extra fields, stored name %s\n", what, input.flags,
               input.extra.size(), hex.c_str());
  std::abort();
}

void check_choice(const Input& input, const archive::StoredEntryName& stored) {
  const bool flagged = (input.flags & archive::utf8_name_flag) != 0;
  if (stored.bytes != input.name || stored.utf8_flag != flagged) fail("the stored name or flag changed", input);
  if (stored.unicode_path) {
    if (flagged) fail("a Unicode Path field taken beside the UTF-8 flag", input);
    if (!is_unicode_path_of(input.extra, input.name, *stored.unicode_path)) {
      fail("a Unicode Path field taken whose CRC is not the stored name's", input);
    }
    return;
  }
  // Where the fields are plain to read and one of them is the name's own Unicode Path field, it must be taken.
  if (flagged) return;
  const std::optional<std::vector<Field>> fields = fields_of(input.extra);
  if (!fields) return;
  std::size_t unicode_paths = 0;
  bool matching = false;
  for (const Field& field : *fields) {
    if (field.id != 0x7075) continue;
    ++unicode_paths;
    matching = field.data.size() >= 5 && field.data[0] == 1 && little_endian(field.data, 1, 4) == crc32_of(input.name);
  }
  if (unicode_paths == 1 && matching) fail("the name's own Unicode Path field left unused", input);
}

void check_decoding(const Input& input, const archive::StoredEntryName& stored,
                    const std::optional<std::string>& decoded) {
  if (!platform::has_windows_file_names()) {
    if (decoded != input.name) fail("the stored bytes not taken as they are", input);
    return;
  }
  if (stored.utf8_flag || stored.unicode_path) {
    const std::string& utf8 = stored.utf8_flag ? stored.bytes : *stored.unicode_path;
    if (decoded.has_value() != is_valid_utf8(utf8)) fail("UTF-8 taken or refused against its validity", input);
    if (decoded && *decoded != utf8) fail("a UTF-8 name changed by its decoding", input);
    return;
  }
  if (!decoded) {
    if (expected_code_page() == 932 && is_assigned_in_code_page_932(input.name)) {
      fail("a name of characters that code page 932 has refused", input);
    }
    return;
  }
  if (!is_valid_utf8(*decoded)) fail("a name decoded from the code page is not valid UTF-8", input);
  if (expected_code_page() == 932 && ascii_of_utf8(*decoded) != ascii_of_code_page_932(input.name)) {
    fail("ASCII characters, separators among them, where Shift-JIS has none", input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<Input> input = read_input(data, size);
  if (!input) return 0;
  const archive::StoredEntryName stored =
      archive::stored_entry_name(input->name, input->flags, input->extra.data(), input->extra.size());
  check_choice(*input, stored);
  const std::optional<std::string> decoded = archive::decoded_entry_name(stored);
  check_decoding(*input, stored, decoded);
  if (decoded && archive::is_safe_entry_name(*decoded)) fuzzing::check_accepted_name(input->destination, *decoded);
  return 0;
}
