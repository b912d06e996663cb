// Reading a call's arguments, by the rules every handler shares.
#pragma once

#include <napi.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "binding/call_arguments.h"

namespace binding {

// The count test for exact equality, then the string tests in the given order. On misuse raises the
// wrong-call TypeError and returns false; the handler then returns null.
bool accept_call(const CallArguments& info, std::size_t count,
                 std::initializer_list<std::size_t> string_arguments);

// The UTF-8 bytes of a script string, zero bytes included. Any other value fails in the host's conversion.
std::string read_utf8(const Napi::Value& value);

bool read_bool(const Napi::Value& value);
std::int32_t read_int32(const Napi::Value& value);

struct ByteView {
  const std::uint8_t* data;
  std::size_t length;
};

// The contents of a Buffer, valid for the call.
ByteView read_byte_buffer(const Napi::Value& value);

}  // namespace binding
