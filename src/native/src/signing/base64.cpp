#include "signing/base64.h"

#include <cstdint>

#include "signing/base64_groups.h"

namespace signing {

void base64_encode_to(const void* data, std::size_t length, char* out) {
  using base64_groups::alphabet;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t i = base64_groups::fastest()(bytes, length, out);
  out += i / 3 * 4;
  // The groups the kernel left, which the portable one takes however few they are, then the padded tail.
  if (length - i >= 3) {
    const std::size_t more = base64_groups::portable(bytes + i, length - i, out);
    i += more;
    out += more / 3 * 4;
  }
  const std::size_t remaining = length - i;
  if (remaining > 0) {
    const std::uint8_t b0 = bytes[i];
    const std::uint8_t b1 = remaining == 2 ? bytes[i + 1] : 0;
    out[0] = alphabet[b0 >> 2];
    out[1] = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out[2] = remaining == 2 ? alphabet[(b1 & 15) << 2] : '=';
    out[3] = '=';
  }
}

}  // namespace signing
