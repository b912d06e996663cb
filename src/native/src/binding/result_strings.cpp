#include "binding/result_strings.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "binding/failures.h"
#include "platform/host_process.h"
#include "text/fitted_block.h"
#include "text/text_too_long.h"

namespace binding {
namespace {

// A 32-bit host that copies a long result into its heap cannot always find room for the copy beside the block
// it copies from, and then ends the process: a digest of a quarter of a gigabyte fails so. There a long result
// is handed over as an external string, as Node.js keeps its own long strings outside its heap. A 64-bit host
// has the room, and copies.
constexpr bool copies_may_find_no_room = sizeof(void*) == 4;
constexpr std::size_t handed_over_from = std::size_t{64} << 20;  // bytes

// From the length at which Node.js makes its own strings external (EXTERN_APEX in its string_bytes.cc), a copy
// costs more than the work that made the text: the host's heap maps fresh pages for each such string. A result
// made in the main thread is handed over from there, since keeping the module loaded (see hand_over) changes
// nothing for a process whose main thread holds it until the end. A worker's result is copied: a process that
// loads the module only in workers may load it again in a later one.
constexpr std::size_t handed_over_in_main_thread_from = 0xFBEE9;  // bytes

using DefaultLoopGetter = void*(NAPI_CDECL*)();

// The main thread's environment is the one that runs on libuv's default loop; an embedder's environment on a
// loop of its own counts as a worker's.
bool runs_in_main_thread(napi_env env) {
  const auto default_loop = reinterpret_cast<DefaultLoopGetter>(platform::find_host_function("uv_default_loop"));
  uv_loop_s* loop = nullptr;
  return default_loop != nullptr && napi_get_uv_event_loop(env, &loop) == napi_ok && loop != nullptr &&
         static_cast<void*>(loop) == default_loop();
}

bool hands_over(napi_env env, std::size_t bytes) {
  return (copies_may_find_no_room && bytes >= handed_over_from) ||
         (bytes >= handed_over_in_main_thread_from && runs_in_main_thread(env));
}

template <typename Unit>
using CopyingMaker = napi_status(NAPI_CDECL*)(napi_env, const Unit*, std::size_t, napi_value*);
template <typename Unit>
using AdoptingMaker = napi_status(NAPI_CDECL*)(napi_env, Unit*, std::size_t, napi_finalize, void*, napi_value*,
                                               bool*);

// The host calls it when the string goes, or at once when it copied the text after all; without an
// environment when that has ended first. The hint is the block's size in bytes, which the collector was told of.
// Nothing here throws: the host's finalizers run where no exception may pass.
template <typename Unit>
void NAPI_CDECL free_block(napi_env env, void* block, void* bytes) noexcept {
  delete[] static_cast<Unit*>(block);
  std::int64_t unused = 0;
  if (env == nullptr) return;
  napi_adjust_external_memory(env, -static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(bytes)), &unused);
}

// `adopting` names node_api_create_external_string_latin1 or _utf16, which came with Node.js 20.4: an older
// host has neither, so they are looked up rather than imported. The host may call free_block as late as when
// it tears its heap down, after a worker's end has let the module go: the module stays loaded from the first
// string handed over, and cannot be loaded afresh in a later worker of a process whose workers alone load it.
// `room` is the block's size in bytes, the text's own or more.
template <typename Unit>
Napi::String hand_over(Napi::Env env, std::unique_ptr<Unit[]> block, std::size_t length, std::size_t room,
                       const char* adopting, CopyingMaker<Unit> copying) {
  napi_value result = nullptr;
  const std::size_t bytes = length * sizeof(Unit);
  if (hands_over(env, bytes)) {
    const auto adopt = reinterpret_cast<AdoptingMaker<Unit>>(platform::find_host_function(adopting));
    bool copied = false;
    std::int64_t unused = 0;
    if (adopt != nullptr && platform::keep_module_loaded()) {
      // Only text in bytes comes in a block larger than itself.
      if constexpr (sizeof(Unit) == 1) text::fit_block(block, length, room);
      // The collector is told of the whole block, which it does not see, before the host may free it;
      // otherwise it would let such strings pile up until the process has no room left.
      if (napi_adjust_external_memory(env, static_cast<std::int64_t>(room), &unused) == napi_ok) {
        if (adopt(env, block.get(), length, free_block<Unit>, reinterpret_cast<void*>(room), &result, &copied) ==
            napi_ok) {
          block.release();  // the host's from now on, copied or not
          return Napi::String(env, result);
        }
        napi_adjust_external_memory(env, -static_cast<std::int64_t>(room), &unused);
      }
    }
  }
  if (copying(env, block.get(), length, &result) != napi_ok) throw_host_failure(env);
  return Napi::String(env, result);
}

Napi::String hand_over_latin1(Napi::Env env, std::unique_ptr<char[]> block, std::size_t length, std::size_t room) {
  return hand_over<char>(env, std::move(block), length, room, "node_api_create_external_string_latin1",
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
  if (!hands_over(env, size)) return make_ascii_string(env, ascii.view());
  return hand_over_latin1(env, ascii.release_block(), size, size + 1);
}

Napi::String make_string(Napi::Env env, text::HostText formed) {
  switch (formed.form) {
    case text::HostText::Form::latin1:
      return hand_over_latin1(env, std::move(formed.bytes), formed.length, formed.room);
    case text::HostText::Form::utf16:
      return hand_over<char16_t>(env, std::move(formed.units), formed.length, formed.room,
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
