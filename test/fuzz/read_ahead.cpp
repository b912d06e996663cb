// ArchiveExtractor on mutated archives, each extracted twice: reading every entry on the calling thread, then
// with the read-ahead for every encrypted entry, whatever its size. Both must end the same way (the result or
// the exception's type and message) and leave the same tree: names, kinds and bytes. Both write to the same
// destination path, so that messages naming it compare as they stand: the first tree is moved aside first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <typeinfo>

#include "archive/archive_extractor.h"
#include "scratch_root.h"

namespace fs = std::filesystem;

namespace {

using archive::ArchiveExtractor;
using archive::ExtractionSettings;

constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

using fuzzing::fail;

std::string extract(const fs::path& archive, const fs::path& destination, std::uint64_t read_ahead_threshold) {
  ArchiveExtractor extractor(archive.string(), common::SecretText("secret"),
                             ExtractionSettings{read_ahead_threshold});
  try {
    if (!extractor.open()) return "not opened";
    return extractor.extract_all(destination.string()) ? "true" : "false";
  } catch (const std::exception& failure) {
    return std::string("threw ") + typeid(failure).name() + ": " + failure.what();
  }
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string describe(const fs::path& item) {
  const fs::file_status status = fs::symlink_status(item);
  if (fs::is_directory(status)) return "folder";
  if (fs::is_regular_file(status)) return "file of " + read_file(item);
  return "neither a folder nor a file";
}

// Every path under the folder, the folder itself as "", with what it is; empty when there is no folder.
std::map<std::string, std::string> tree_of(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(fs::symlink_status(folder))) return tree;
  tree.emplace("", describe(folder));
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
    tree.emplace(fs::relative(item.path(), folder).string(), describe(item.path()));
  }
  return tree;
}

std::string first_difference(const std::map<std::string, std::string>& serial,
                             const std::map<std::string, std::string>& ahead) {
  for (const auto& [name, what] : serial) {
    const auto other = ahead.find(name);
    if (other == ahead.end()) return "'" + name + "' is missing with the read-ahead";
    if (other->second != what) return "'" + name + "' differs with the read-ahead";
  }
  for (const auto& [name, what] : ahead) {
    if (serial.count(name) == 0) return "'" + name + "' is written only with the read-ahead";
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = fuzzing::write_input(data, size);
  const fs::path& root = fuzzing::scratch_root();
  const fs::path destination = root / "dest";
  const fs::path serial = root / "serial";
  const std::string serial_outcome = extract(archive, destination, never);
  if (fs::exists(fs::symlink_status(destination))) fs::rename(destination, serial);
  const std::string ahead_outcome = extract(archive, destination, 0);
  if (ahead_outcome != serial_outcome) {
    fail("serially: " + serial_outcome + "\nwith the read-ahead: " + ahead_outcome);
  }
  const std::string difference = first_difference(tree_of(serial), tree_of(destination));
  if (!difference.empty()) fail(difference);
  fs::remove_all(serial);
  fs::remove_all(destination);
  return 0;
}
