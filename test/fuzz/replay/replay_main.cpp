// Runs a fuzz target's LLVMFuzzerTestOneInput over saved inputs where libFuzzer is not: the Windows build, in
// which the system's own decoding is what the name targets are to reach. Every file given is run, and every
// file under each folder given, in name order; each is named on standard error before it runs, so that the
// last name there is the input of a finding (an abort). With ADDON_EXPECTED_CODEPAGE set, a host of another
// ANSI code page is refused, so that a run set up for one cannot pass in another.
// Usage: replay FILE|FOLDER...
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputs_of(const std::filesystem::path& given) {
  std::vector<std::filesystem::path> inputs;
  std::error_code error;
  if (!std::filesystem::is_directory(given, error)) return {given};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(given)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

bool run(const std::filesystem::path& input) {
  std::fprintf(stderr, "Running: %s\n", input.string().c_str());
  std::ifstream file(input, std::ios::binary | std::ios::ate);
  const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
  std::vector<char> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
  if (size < 0 || !file.seekg(0) || !file.read(bytes.data(), size)) {
    std::fprintf(stderr, "replay: cannot read %s\n", input.string().c_str());
    return false;
  }
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: replay FILE|FOLDER...\n");
    return 2;
  }
  const char* expected = std::getenv("ADDON_EXPECTED_CODEPAGE");
  if (expected != nullptr && std::strtoul(expected, nullptr, 10) != GetACP()) {
    std::fprintf(stderr, "replay: the ANSI code page is %u, not the %s that the run set up\n", GetACP(), expected);
    return 2;
  }
  std::size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    for (const std::filesystem::path& input : inputs_of(argv[i])) {
      if (!run(input)) return 1;
      ++count;
    }
  }
  if (count == 0) {
    std::fprintf(stderr, "replay: no input under the paths given\n");
    return 1;
  }
  std::printf("replay: %zu inputs pass under code page %u\n", count, GetACP());
  return 0;
}
