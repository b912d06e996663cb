// What the archive fuzz targets share: a scratch folder of their own for the whole run, removed at exit, each
// input written there as the archive to extract, and a finding reported by aborting, which libFuzzer keeps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzing {

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

inline std::filesystem::path& scratch_root() {
  static std::filesystem::path root;
  return root;
}

inline void make_scratch_root() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/addon-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) fail("cannot make the scratch folder");
  scratch_root() = pattern;
  std::atexit([] { std::filesystem::remove_all(scratch_root()); });
}

// The input as <root>/input.zip, whose path it returns.
inline std::filesystem::path write_input(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path archive = scratch_root() / "input.zip";
  std::ofstream out(archive, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return archive;
}

}  // namespace fuzzing

// libFuzzer calls it once before the first input; each target that includes this file is one executable.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::make_scratch_root();
  return 0;
}
