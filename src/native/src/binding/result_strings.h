// Making a call's result into a script string, within the host's longest string.
#pragma once

#include <napi.h>

#include <cstddef>
#include <string_view>

#include "signing/sized_text.h"
#include "text/host_text.h"

namespace binding {

// The host's longest string (v8's String::kMaxLength, which a script reads as
// buffer.constants.MAX_STRING_LENGTH): 2^28 - 16 characters in 32-bit and 2^29 - 24 in 64-bit builds of
// Node.js 20 and 22. Node-API has no query for it, and a refused string only says "Unknown failure".
constexpr std::size_t longest_host_string =
    sizeof(void*) == 4 ? (std::size_t{1} << 28) - 16 : (std::size_t{1} << 29) - 24;

// No character takes more than three UTF-8 bytes: past this much decoded output no string can hold it, and
// decoding stops there.
constexpr std::size_t longest_decoded_output = 3 * longest_host_string;

// Throws text::TextTooLong for an ASCII result of more bytes than the host's longest string, so that a
// result is measured before its room is asked for.
void check_ascii_result(std::size_t size);

// A script string of ASCII bytes, copied.
Napi::String make_ascii_string(Napi::Env env, std::string_view ascii);

// The same from a text whose size has passed check_ascii_result; a long one may be handed over to the host.
Napi::String make_ascii_string(Napi::Env env, signing::SizedText& ascii);

// A script string of a text formed for the host; a long one may be handed over to the host.
Napi::String make_string(Napi::Env env, text::HostText formed);

}  // namespace binding
