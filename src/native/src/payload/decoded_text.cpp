#include "payload/decoded_text.h"

#include <utility>

#include "text/text_too_long.h"
#include "text/utf8_reading.h"

namespace payload {
namespace {

// A text of more bytes than the host reads at once, whose string is short enough: the blocks are read into
// the string's units here, each freed once read, so the bytes and the units are not held whole together.
// The room comes before the blocks are taken, so that running out of memory leaves them held.
text::HostText read_here(OutputBlocks& output, const text::Utf16Measure& measure) {
  text::HostText host_text;
  host_text.length = measure.units;
  if (measure.latin1) {
    host_text.form = text::HostText::Form::latin1;
    host_text.bytes.reset(new char[measure.units]);
    host_text.room = measure.units;
  } else {
    host_text.form = text::HostText::Form::utf16;
    host_text.units.reset(new char16_t[measure.units]);
    host_text.room = measure.units * sizeof(char16_t);
  }
  std::vector<std::string> blocks = output.take_blocks();
  if (measure.latin1) {
    text::read_utf8_as_latin1(blocks, host_text.bytes.get());
  } else {
    text::read_utf8_as_utf16(blocks, host_text.units.get());
  }
  return host_text;
}

}  // namespace

text::HostText decoded_text(InflatedPayload& inflated, std::size_t longest) {
  OutputBlocks& output = inflated.output;
  const std::size_t bytes = output.size();
  // A string never has more characters than its UTF-8 bytes, so only a long text needs measuring; one that
  // fits all the same has characters of several bytes.
  if (!inflated.whole || bytes > longest) {
    const text::Utf16Measure measure = text::measure_utf8(output.blocks());
    if (!inflated.whole) {
      throw text::TextTooLong(bytes, measure.units, longest, text::TextTooLong::Made::stopped_short);
    }
    if (measure.units > longest) throw text::TextTooLong(bytes, measure.units, longest);
    return read_here(output, measure);
  }
  text::HostText host_text;
  host_text.form = output.is_ascii() ? text::HostText::Form::latin1 : text::HostText::Form::utf8;
  host_text.length = bytes;
  host_text.room = output.joined_room();
  host_text.bytes = output.join();
  return host_text;
}

text::HostText decoded_text(InflatedPayload&& inflated, std::size_t longest) { return decoded_text(inflated, longest); }

}  // namespace payload
