#include "archive/writing/memory_sink.h"

#include <algorithm>

#include "archive/archive_messages.h"
#include "unzip.h"

namespace archive {

bool MemorySink::write(const char* data, std::size_t size) {
  if (size > declared_ - bytes_.size()) throw closing_failure(UNZ_CRCERROR, name_);
  if (bytes_.size() + size > bytes_.capacity()) {
    const std::uint64_t wanted = std::max<std::uint64_t>(2 * std::uint64_t{bytes_.capacity()}, bytes_.size() + size);
    bytes_.reserve(static_cast<std::size_t>(std::min(wanted, declared_)));
  }
  bytes_.append(data, size);
  return true;
}

}  // namespace archive
