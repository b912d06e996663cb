// The configuration texts that never stand in plain form in the module: each lives in a process-wide
// cell, filled once, unscrambled in place at first use and wiped when the library unloads.
#pragma once

#include <string_view>

#include "common/secret_text.h"

namespace config {

std::string_view token_prefix_text();
std::string_view builtin_password_prefix_text();
std::string_view builtin_password_core_text();

// The fixed part of e's built-in archive password: the prefix, then the core.
common::SecretText builtin_password_texts();

}  // namespace config
