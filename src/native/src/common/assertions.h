// Checks of what the code holds to be true where a comment says so: on in the sanitizer and fuzz builds,
// where a broken invariant should stop the run at its cause rather than far from it, and compiled out of the
// modules that ship. The build defines ADDON_ASSERTIONS as 1 or 0 (top-level CMakeLists.txt).
#pragma once

#include <cstdio>
#include <cstdlib>

namespace common {

constexpr bool assertions_enabled = ADDON_ASSERTIONS != 0;

[[noreturn]] inline void assertion_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace common

// Switched off, the condition is still compiled but never evaluated: it must not do what the code relies on.
#define ADDON_ASSERT(condition)                                                                      \
  ((common::assertions_enabled && !(condition)) ? common::assertion_failed(#condition, __FILE__, __LINE__) \
                                                 : static_cast<void>(0))
