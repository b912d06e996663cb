// ArchiveExtractor on mutated archives. Each run writes the input to <root>/input.zip and extracts it into
// <root>/run/dest; afterwards <root> must hold only input.zip and run, run only dest, and dest nothing but
// folders and regular files. Failures of the work are std::exception; anything else is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/archive_extractor.h"

namespace fs = std::filesystem;

namespace {

using archive::ArchiveExtractor;

void extract(const std::string& archive, const std::string& destination) {
  ArchiveExtractor extractor(archive, common::SecretText("secret"));
  if (extractor.open()) extractor.extract_all(destination);
  extractor.close();
}

fs::path root;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

void expect_only(const fs::path& folder, std::initializer_list<const char*> names) {
  std::size_t count = 0;
  for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
    ++count;
    bool expected = false;
    for (const char* name : names) expected = expected || item.path().filename() == name;
    if (!expected) fail("written outside the destination: " + item.path().string());
  }
  if (count != names.size()) fail("missing from " + folder.string());
}

void expect_plain_tree(const fs::path& destination) {
  if (!fs::exists(destination)) return;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(destination)) {
    const fs::file_status status = item.symlink_status();
    if (!fs::is_directory(status) && !fs::is_regular_file(status)) {
      fail("neither a folder nor a regular file: " + item.path().string());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/addon-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) fail("cannot make the scratch folder");
  root = pattern;
  std::atexit([] { fs::remove_all(root); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = root / "input.zip";
  const fs::path run = root / "run";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fs::create_directory(run);
  try {
    extract(archive.string(), (run / "dest").string());
  } catch (const std::exception&) {
    // Refused archives are expected; only what they leave behind is checked.
  }
  expect_only(root, {"input.zip", "run"});
  const bool made_destination = fs::exists(run / "dest");
  if (made_destination) {
    expect_only(run, {"dest"});
  } else {
    expect_only(run, {});
  }
  expect_plain_tree(run / "dest");
  fs::remove_all(run);
  return 0;
}
