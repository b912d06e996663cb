#include "platform/wide_paths_win32.h"

#include <windows.h>

#include <algorithm>

namespace platform {

std::optional<std::wstring> utf8_to_utf16(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (count <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0], count) != count) {
    return std::nullopt;
  }
  return wide;
}

std::string utf16_to_utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return {};
  std::string utf8(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &utf8[0], count, nullptr, nullptr);
  return utf8;
}

namespace {

bool is_drive_path(const std::wstring& path) {
  return path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
         path[1] == L':' && path[2] == L'\\';
}

// Each run of separators made one, as the system's own reading of a path makes them.
std::wstring with_single_separators(const std::wstring& path) {
  std::wstring single;
  single.reserve(path.size());
  for (const wchar_t c : path) {
    if (c != L'\\' || single.empty() || single.back() != L'\\') single.push_back(c);
  }
  return single;
}

}  // namespace

std::optional<std::wstring> wide_path(const std::string& path) {
  std::optional<std::wstring> wide = utf8_to_utf16(path);
  if (!wide) return std::nullopt;
  std::replace(wide->begin(), wide->end(), L'/', L'\\');
  if (wide->compare(0, 4, L"\\\\?\\") == 0) return L"\\\\?\\" + with_single_separators(wide->substr(4));
  if (is_drive_path(*wide)) return L"\\\\?\\" + with_single_separators(*wide);
  if (wide->compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + with_single_separators(wide->substr(2));
  return wide;
}

std::string system_name(const std::string& name) {
  const std::size_t end = name.find_last_not_of(". ");
  // Only dots and spaces: nothing is left, or "." or ".." would be.
  if (end == std::string::npos) return {};
  return name.substr(0, end + 1);
}

std::optional<std::wstring> wide_name(const std::string& name) {
  const std::string kept = system_name(name);
  if (kept.empty()) return std::nullopt;
  return utf8_to_utf16(kept);
}

}  // namespace platform
