// Descrambles a payload body and inflates it as raw deflate data, tracing each step on standard output.
#pragma once

#include <string>

namespace payload {

// Throws std::runtime_error carrying the stage's message when the data cannot be inflated.
std::string inflate_payload(std::string body);

}  // namespace payload
