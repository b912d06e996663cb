// The parts of an archive file that its entries occupy, to refuse entries that share bytes: many directory
// records pointing at one entry's data turn a small file into an endless output.
#pragma once

#include <cstdint>
#include <map>

namespace archive {

class CoveredSpans {
 public:
  // Adds the bytes [begin, end) and returns true, or returns false and adds nothing when any of them is
  // already covered. An empty span covers nothing and is always added.
  bool add(std::uint64_t begin, std::uint64_t end);

 private:
  std::map<std::uint64_t, std::uint64_t> ends_by_begin_;
};

}  // namespace archive
