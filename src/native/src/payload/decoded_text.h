// The inflate stage's output as the host's string will hold it.
#pragma once

#include <cstddef>

#include "payload/inflate_stage.h"
#include "text/host_text.h"

namespace payload {

// ASCII is handed over as Latin-1, other text of up to `longest` bytes as UTF-8 for the host to read. The host
// reads no longer UTF-8 at once, though its string of it may be short enough: such a text is read here into
// Latin-1 or UTF-16. `longest` is the host's longest string, in characters; a text whose string would be
// longer, or that the stage stopped short, throws text::TextTooLong. The output is taken on success; running
// out of memory (std::bad_alloc) leaves it as it was, so that the caller may free memory and ask again.
text::HostText decoded_text(InflatedPayload& inflated, std::size_t longest);
text::HostText decoded_text(InflatedPayload&& inflated, std::size_t longest);

}  // namespace payload
