// Where copy_entry puts an entry's data: an output file, or memory for reading an entry whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/extraction_watch.h"

namespace archive {

// Used by one thread at a time, the one copying the entry.
class EntrySink {
 public:
  virtual ~EntrySink() = default;

  // False once a write has failed.
  virtual bool write(const char* data, std::size_t size) = 0;

  enum class CommitResult { committed, write_failed, not_placed };
  // Once the entry's data is whole and checked, with the entry's MS-DOS date-time; a wait for a file that
  // another handle holds ends early once the watch asks to stop.
  virtual CommitResult commit(std::uint32_t dos_datetime, const ExtractionWatch& watch) = 0;
};

}  // namespace archive
