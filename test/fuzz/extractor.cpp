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
#include "scratch_root.h"

namespace fs = std::filesystem;

namespace {

using archive::ArchiveExtractor;

void extract(const std::string& archive, const std::string& destination) {
  ArchiveExtractor extractor(archive, common::SecretText("secret"));
  if (extractor.open()) extractor.extract_all(destination);
  extractor.close();
}

using fuzzing::fail;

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = fuzzing::write_input(data, size);
  const fs::path& root = fuzzing::scratch_root();
  const fs::path run = root / "run";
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
