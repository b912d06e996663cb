// A way for the caller of the inflate stage to free memory when the stage finds no block for its output, such
// as a host's collector that holds garbage: the stage asks before it takes a slower way.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace payload {

// Frees what memory it can; an empty one frees nothing. Called on the stage's thread.
using RoomMaker = std::function<void()>;

// A block of `size` bytes, `make_room` asked once when none is found at first; null when none is found.
std::unique_ptr<char[]> block_or_null(std::size_t size, const RoomMaker& make_room = RoomMaker());

}  // namespace payload
