// UTF-8 paths and names as the wide calls of Windows take them. Windows sources only.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The UTF-16 form of a UTF-8 text; none for bytes that are not UTF-8.
std::optional<std::wstring> utf8_to_utf16(const std::string& text);
std::string utf16_to_utf8(const std::wstring& text);

// A path, "/" read as "\", with the "\\?\" (or "\\?\UNC\") prefix where it is absolute, so that no MAX_PATH
// limit applies, and its doubled separators made one, as the reading that the prefix turns off made them (a
// destination ending in a separator, joined to a name); a relative path is left to that reading. None for a
// path that is not UTF-8.
std::optional<std::wstring> wide_path(const std::string& path);

// A name within a folder as the system's own reading, which the prefix turns off, would have it: trailing dots
// and spaces dropped. None where that leaves "", "." or "..", which would name no child, and for bytes that are
// not UTF-8.
std::optional<std::wstring> wide_name(const std::string& name);

// The UTF-8 name that wide_name reads a name as; empty where it gives none.
std::string system_name(const std::string& name);

}  // namespace platform
