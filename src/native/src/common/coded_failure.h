// A failure that carries the stable code of the script error it becomes, so that the core can name what
// failed without knowing the host; the binding reads the code where it makes the error.
#pragma once

#include <stdexcept>
#include <string>

namespace common {

// `Base` is the standard exception the failure is (callers that catch it by that type still do); `code` is
// one of common/failure_codes.h, a literal that outlives every exception.
template <typename Base>
class Coded : public Base {
 public:
  Coded(const char* code, const std::string& message) : Base(message), code_(code) {}
  const char* code() const noexcept { return code_; }

 private:
  const char* code_;
};

using CodedFailure = Coded<std::runtime_error>;

}  // namespace common
