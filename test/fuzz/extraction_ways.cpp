// ArchiveExtractor on mutated archives, each extracted three ways: every entry on the calling thread; with the
// read-ahead for every encrypted entry, whatever its size; and with eight threads writing entries ahead of
// their turns and reading their local headers for the overlap check, however few. All must end the same way (the result or the exception's type and message) and
// leave the same tree: names, kinds, bytes and times. All write to the same destination path, so that
// messages naming it compare as they stand: each tree is moved aside before the next way runs.
#include <chrono>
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

struct Way {
  const char* name;
  ExtractionSettings settings;
};
const Way serial_way{"serially", {never, 1}};
const Way other_ways[] = {{"with the read-ahead", {0, 1}}, {"on eight threads", {never, 8, 32, 1}}};

std::string extract(const fs::path& archive, const fs::path& destination, const ExtractionSettings& settings) {
  ArchiveExtractor extractor(archive.string(), common::SecretText("secret"), settings);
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

// A file whose entry has an impossible date keeps the time it was written at, which no two ways share.
std::string describe(const fs::path& item, fs::file_time_type runs_began) {
  const fs::file_status status = fs::symlink_status(item);
  if (fs::is_directory(status)) return "folder";
  if (fs::is_regular_file(status)) {
    const fs::file_time_type time = fs::last_write_time(item);
    return "file of " + read_file(item) + " at " +
           (time >= runs_began ? std::string("the time of writing")
                               : std::to_string(time.time_since_epoch().count()));
  }
  return "neither a folder nor a file";
}

// Every path under the folder, the folder itself as "", with what it is; empty when there is no folder.
std::map<std::string, std::string> tree_of(const fs::path& folder, fs::file_time_type runs_began) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(fs::symlink_status(folder))) return tree;
  tree.emplace("", describe(folder, runs_began));
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
    tree.emplace(fs::relative(item.path(), folder).string(), describe(item.path(), runs_began));
  }
  return tree;
}

std::string first_difference(const std::map<std::string, std::string>& serial,
                             const std::map<std::string, std::string>& other, const std::string& way) {
  for (const auto& [name, what] : serial) {
    const auto found = other.find(name);
    if (found == other.end()) return "'" + name + "' is missing " + way;
    if (found->second != what) return "'" + name + "' differs " + way;
  }
  for (const auto& [name, what] : other) {
    if (serial.count(name) == 0) return "'" + name + "' is written only " + way;
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = fuzzing::write_input(data, size);
  const fs::path& root = fuzzing::scratch_root();
  const fs::path destination = root / "dest";
  const fs::path serial = root / "serial";
  // File times count in whole seconds at best; a margin of two keeps a time of writing from passing for older.
  const fs::file_time_type runs_began = fs::file_time_type::clock::now() - std::chrono::seconds(2);
  const std::string serial_outcome = extract(archive, destination, serial_way.settings);
  if (fs::exists(fs::symlink_status(destination))) fs::rename(destination, serial);
  const std::map<std::string, std::string> serial_tree = tree_of(serial, runs_began);
  for (const Way& way : other_ways) {
    const std::string outcome = extract(archive, destination, way.settings);
    if (outcome != serial_outcome) fail(std::string("serially: ") + serial_outcome + "\n" + way.name + ": " + outcome);
    const std::string difference = first_difference(serial_tree, tree_of(destination, runs_began), way.name);
    if (!difference.empty()) fail(difference);
    fs::remove_all(destination);
  }
  fs::remove_all(serial);
  return 0;
}
