#include "archive/reading/covered_spans.h"

#include <iterator>

namespace archive {

bool CoveredSpans::add(std::uint64_t begin, std::uint64_t end) {
  if (end <= begin) return true;
  // The spans held never overlap, so only the neighbours on either side of begin can meet the new one.
  const auto after = ends_by_begin_.lower_bound(begin);
  if (after != ends_by_begin_.end() && after->first < end) return false;
  if (after != ends_by_begin_.begin() && std::prev(after)->second > begin) return false;
  ends_by_begin_.emplace_hint(after, begin, end);
  return true;
}

}  // namespace archive
