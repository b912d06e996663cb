// Reading a call's arguments, by the rules every handler shares.
#pragma once

#include <napi.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "binding/call_arguments.h"
#include "common/secret_text.h"

namespace binding {

// The count test for exact equality, then the string tests in the given order; throws WrongCall on misuse,
// before anything is converted.
void accept_call(const CallArguments& info, std::size_t count, std::initializer_list<std::size_t> string_arguments);

// The UTF-8 bytes of a script string, zero bytes included. Any other value fails in the host's conversion.
std::string read_utf8(const Napi::Value& value);

// The same bytes, added to the end of a secret text: a password, or the callback's answer that completes one.
void append_secret_utf8(const Napi::Value& value, common::SecretText& secret);

bool read_bool(const Napi::Value& value);
std::int32_t read_int32(const Napi::Value& value);

struct ByteView {
  const std::uint8_t* data;
  std::size_t length;
};

// The contents of a Buffer, valid for the call.
ByteView read_byte_buffer(const Napi::Value& value);

}  // namespace binding
