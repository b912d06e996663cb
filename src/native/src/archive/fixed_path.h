// A path of the caller's, fixed as the system is to take it when the call is made, on the calling thread: a
// relative path then names what it named at the call, whatever the current folder is when the work runs.
#pragma once

#include <exception>
#include <string>

namespace archive {

class FixedPath {
 public:
  // Never throws: a text that the system cannot take fails where the work asks for the path.
  explicit FixedPath(const std::string& utf8) noexcept;

  // The path for the system calls (platform::system_path); throws the failure of making it.
  const std::string& get() const;
  // The path as the caller gave it, for messages that name it so.
  const std::string& given() const { return given_; }

 private:
  std::string given_;
  std::string fixed_;
  std::exception_ptr failure_;
};

}  // namespace archive
