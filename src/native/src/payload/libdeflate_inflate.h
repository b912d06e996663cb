// A one-shot inflate on libdeflate, for the streams that zlib's step loop would take whole.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "payload/stop_check.h"

namespace payload {

struct WholeOutput {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::size_t room = 0;  // the block's bytes, past the output unwritten
};

// The output of the raw deflate `body` when its stream ends within the bytes that zlib's loop, stopping past
// most_bytes, would take whole; nothing when it does not, or libdeflate refuses it, or no block is found for
// it: the caller then runs zlib's loop, which alone gives a failure's code and message. `should_stop` is
// consulted before each try, as one try cannot be stopped: it throws InflateStopped when it says so.
std::optional<WholeOutput> inflate_with_libdeflate(const std::string& body, std::size_t most_bytes,
                                                   const StopCheck& should_stop = StopCheck());

}  // namespace payload
