// Both the backslash and "/" separate path components wherever an output path is examined.
#pragma once

namespace archive {

inline bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace archive
