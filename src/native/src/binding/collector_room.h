// Room that the host's collector may give back. In a 32-bit host the address space that a big block needs may
// be held by garbage the collector has not gathered yet: the host collects when its own allocations fail, but
// knows nothing of the module's.
#pragma once

#include <napi.h>

#include <new>

namespace binding {

// Makes the collector gather all it can now. On the environment's thread only.
void ask_collector_for_room(Napi::Env env) noexcept;

// make(), and once more after ask_collector_for_room when it runs out of memory; `make` leaves everything as
// it was when it throws std::bad_alloc.
template <typename Make>
auto with_room_from_collector(Napi::Env env, Make make) -> decltype(make()) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    ask_collector_for_room(env);
  }
  return make();
}

}  // namespace binding
