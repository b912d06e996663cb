// The inflate stage's step: the output that one traced step of zlib's loop may produce.
#pragma once

#include <cstddef>

namespace payload {

constexpr std::size_t inflate_step_size = 32768;

}  // namespace payload
