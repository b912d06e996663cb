// A result longer than the host's longest string: no script string can hold it.
#pragma once

#include <cstddef>
#include <stdexcept>

namespace text {

// Says how many bytes the result has, how many characters (UTF-16 units) its string would have, and the
// host's longest string, in characters. When the work stopped short, `bytes` is what it made, which the
// message then gives as a lower bound.
class TextTooLong : public std::length_error {
 public:
  enum class Made { whole, stopped_short };
  TextTooLong(std::size_t bytes, std::size_t characters, std::size_t longest, Made made = Made::whole);
};

}  // namespace text
