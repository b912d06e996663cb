/*
 * Makes the system path once, at construction, and holds back any failure until get() is called,
 * which rethrows it each time.
 */
#include "archive/fixed_path.h"

#include "platform/paths.h"

namespace archive {

FixedPath::FixedPath(const std::string& utf8) noexcept {
  try {
    // Kept first, so that given() still has the text when system_path throws.
    given_ = utf8;
    fixed_ = platform::system_path(utf8);
  } catch (...) {
    failure_ = std::current_exception();
  }
}

const std::string& FixedPath::get() const {
  if (failure_) std::rethrow_exception(failure_);
  return fixed_;
}

}  // namespace archive
