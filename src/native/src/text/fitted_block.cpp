#include "text/fitted_block.h"

#include <algorithm>
#include <new>
#include <utility>

namespace text {

// An eighth: a room that doubled until the text fitted is mostly past that, while the copy of a text that
// nearly fills its room would gain little.
void fit_block(std::unique_ptr<char[]>& block, std::size_t length, std::size_t& room) {
  if (room <= length || room - length <= length / 8) return;
  std::unique_ptr<char[]> fitted(new (std::nothrow) char[length]);
  if (!fitted) return;
  std::copy_n(block.get(), length, fitted.get());
  block = std::move(fitted);
  room = length;
}

}  // namespace text
