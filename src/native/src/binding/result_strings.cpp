#include "binding/result_strings.h"

#include <memory>
#include <utility>

#include "binding/failures.h"
#include "platform/host_functions.h"
#include "text/text_too_long.h"

namespace binding {
namespace {

// A long result is handed over to the host as an external string, as Node.js makes its own long strings,
// rather than copied into the host's heap: beside the block it copies from, a 32-bit host cannot always find
// room for a copy of a quarter of a gigabyte, and then ends the process. A short one costs less copied.
constexpr std::size_t handed_over_from = std::size_t{1} << 20;

template <typename Unit>
using CopyingMaker = napi_status(NAPI_CDECL*)(napi_env, const Unit*, std::size_t, napi_value*);
template <typename Unit>
using AdoptingMaker = napi_status(NAPI_CDECL*)(napi_env, Unit*, std::size_t, napi_finalize, void*, napi_value*,
                                               bool*);

// The host calls it when the string goes, or at once when it copied the text after all; without an
// environment when that has ended first.
template <typename Unit>
void NAPI_CDECL free_block(napi_env, void* block, void*) {
  delete[] static_cast<Unit*>(block);
}

// `adopting` names node_api_create_external_string_latin1 or _utf16, which came with Node.js 20.4: an older
// host has neither, so they are looked up rather than imported.
template <typename Unit>
Napi::String hand_over(Napi::Env env, std::unique_ptr<Unit[]> block, std::size_t length, const char* adopting,
                       CopyingMaker<Unit> copying) {
  napi_value result = nullptr;
  if (length >= handed_over_from) {
    const auto adopt = reinterpret_cast<AdoptingMaker<Unit>>(platform::find_host_function(adopting));
    bool copied = false;
    if (adopt != nullptr && adopt(env, block.get(), length, free_block<Unit>, nullptr, &result, &copied) == napi_ok) {
      block.release();  // the host's from now on, copied or not
      return Napi::String(env, result);
    }
  }
  if (copying(env, block.get(), length, &result) != napi_ok) throw_host_failure(env);
  return Napi::String(env, result);
}

Napi::String hand_over_latin1(Napi::Env env, std::unique_ptr<char[]> block, std::size_t length) {
  return hand_over<char>(env, std::move(block), length, "node_api_create_external_string_latin1",
                         napi_create_string_latin1);
}

}  // namespace

void check_ascii_result(std::size_t size) {
  if (size > longest_host_string) throw text::TextTooLong(size, size, longest_host_string);
}

// ASCII reads the same as UTF-8 and as Latin-1; the host copies a Latin-1 text without decoding it.
Napi::String make_ascii_string(Napi::Env env, std::string_view ascii) {
  napi_value result = nullptr;
  if (napi_create_string_latin1(env, ascii.data(), ascii.size(), &result) != napi_ok) throw_host_failure(env);
  return Napi::String(env, result);
}

Napi::String make_ascii_string(Napi::Env env, signing::SizedText& ascii) {
  const std::size_t size = ascii.view().size();
  if (size < handed_over_from) return make_ascii_string(env, ascii.view());
  return hand_over_latin1(env, ascii.release_block(), size);
}

Napi::String make_string(Napi::Env env, text::HostText formed) {
  switch (formed.form) {
    case text::HostText::Form::latin1:
      return hand_over_latin1(env, std::move(formed.bytes), formed.length);
    case text::HostText::Form::utf16:
      return hand_over<char16_t>(env, std::move(formed.units), formed.length,
                                 "node_api_create_external_string_utf16", napi_create_string_utf16);
    case text::HostText::Form::utf8:
      break;
  }
  // Node-API has no external UTF-8 string: the host reads the bytes into a string of its own.
  napi_value result = nullptr;
  if (napi_create_string_utf8(env, formed.bytes.get(), formed.length, &result) != napi_ok) throw_host_failure(env);
  return Napi::String(env, result);
}

}  // namespace binding
