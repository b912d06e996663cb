// A result ready for the host to make its string from, in one of the three forms it reads, in a heap block of
// its own that the host may take over.
#pragma once

#include <cstddef>
#include <memory>

namespace text {

struct HostText {
  enum class Form { latin1, utf8, utf16 };
  Form form = Form::latin1;
  std::size_t length = 0;             // in bytes for latin1 and utf8, in units for utf16
  std::size_t room = 0;               // the block's bytes, the text's own or more, past it unwritten
  std::unique_ptr<char[]> bytes;      // latin1, utf8
  std::unique_ptr<char16_t[]> units;  // utf16
};

}  // namespace text
