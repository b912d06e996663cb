// A block that is to be held as long as its text lives, made no larger than the text.
#pragma once

#include <cstddef>
#include <memory>

namespace text {

// When `block`, of `room` bytes, has much more room than its `length` bytes of text, moves the text into a
// block of its own size and sets `room` to it: a block handed over to the host is held whole until its string
// is collected, and in a 32-bit process the address space past the text is what later blocks cannot find.
// Keeps the block as it is when no other can be had.
void fit_block(std::unique_ptr<char[]>& block, std::size_t length, std::size_t& room);

}  // namespace text
