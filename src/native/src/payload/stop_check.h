// A way for the caller of a long inflate to stop it: a check the stage consults about once a mebibyte of
// output, and the exception that ends the stage when the check says stop.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>

#include "payload/inflate_step_size.h"

namespace payload {

// Answers true once the stage is to stop; an empty check never stops it. Called on the stage's thread.
using StopCheck = std::function<bool()>;

// Thrown by a stage that its check stopped: it gives no output, and writes no trace line past the steps made.
class InflateStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "The inflate stage was stopped"; }
};

// Consults the check before the first step and then before every 32nd, so that about 1 MiB of output comes
// between two consultations.
class StopPoint {
 public:
  static constexpr std::size_t steps_between_checks = (std::size_t{1} << 20) / inflate_step_size;

  explicit StopPoint(const StopCheck& check) : check_(check) {}

  // Throws InflateStopped when the check says stop.
  void check() const {
    if (check_ && check_()) throw InflateStopped();
  }
  void before_step() {
    if (steps_++ % steps_between_checks == 0) check();
  }

 private:
  const StopCheck& check_;
  std::size_t steps_ = 0;
};

}  // namespace payload
