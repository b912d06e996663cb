// The configuration texts that never stand in plain form in the module: each lives in a process-wide
// cell, filled once, unscrambled in place at first use and wiped when the library unloads.
//
// Thread contract: callable from every environment's thread at once: the first use of a cell unscrambles it
// under its once flag, and later ones only read it.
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
