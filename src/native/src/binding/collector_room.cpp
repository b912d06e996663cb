#include "binding/collector_room.h"

#include <cstdint>

namespace binding {

namespace {

// The collector gathers everything at once, as before its own allocations fail, when the memory it is told of
// grows past half its heap's most since its last full collection; no host's heap comes near 32 GiB. Node-API
// has no other way to ask for it.
constexpr std::int64_t past_any_hard_limit = std::int64_t{1} << 35;

// The first collection frees the blocks of dead array buffers on another thread, later; the second finishes
// that before it starts. Measured in the 32-bit host under wine: after one, the block that zlib's inflate had
// just used was still taken in 3 of 7 runs, after two in none of 8.
constexpr int collections = 2;

}  // namespace

void ask_collector_for_room(Napi::Env env) noexcept {
  std::int64_t unused = 0;
  for (int round = 0; round != collections; ++round) {
    if (napi_adjust_external_memory(env, past_any_hard_limit, &unused) != napi_ok) return;
    napi_adjust_external_memory(env, -past_any_hard_limit, &unused);
  }
}

}  // namespace binding
