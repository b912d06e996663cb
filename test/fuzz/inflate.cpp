// Any payload body through the inflate stage: it returns, or throws std::runtime_error with one of the
// stage's two messages; anything else, and every sanitizer report, is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "payload/inflate_stage.h"

namespace {

std::string run_stage(std::string body) { return inflate_payload(std::move(body)); }

bool starts_with(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The stage traces every step on standard output; libFuzzer reports on standard error.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    run_stage(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::runtime_error& failure) {
    const std::string message = failure.what();
    if (!starts_with(message, "Exception during zlib decompression: (") &&
        message != "inflateInit failed while decompressing.") {
      std::fprintf(stderr, "unexpected failure message: %s\n", message.c_str());
      std::abort();
    }
  }
  return 0;
}
