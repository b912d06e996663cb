// ArchiveExtractor on mutated archives. Each run writes the input to <root>/input.zip and extracts it into
// <root>/run/dest; afterwards <root> must hold only input.zip and run, run only dest, and dest nothing but
// folders and regular files. Failures of the work are std::exception; anything else is a finding. The
// extraction's watch must hear of every record once when it succeeds, and one run in four is stopped after
// a number of pieces that the input chooses, which must leave no temporary file.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_extractor.h"
#include "archive/extraction_watch.h"
#include "scratch_root.h"

namespace fs = std::filesystem;

namespace {

using archive::ArchiveExtractor;
using fuzzing::fail;

class CheckingWatch : public archive::ExtractionWatch {
 public:
  explicit CheckingWatch(long stop_after_pieces) : stop_after_pieces_(stop_after_pieces) {}

  void started(std::size_t records, std::uint64_t) override { records_ = records; }
  void copied(std::uint64_t) override { ++pieces_; }
  void written(std::size_t record, const std::string&, std::uint64_t) override { end(record); }
  void passed_over(std::size_t record, const std::string&, archive::PassOverReason, std::uint64_t) override {
    end(record);
  }
  bool should_stop() const override { return stop_after_pieces_ >= 0 && pieces_ >= stop_after_pieces_; }

  void expect_every_record_ended() const {
    if (ended_.size() != records_) fail("a record that never ended, or one too many");
    for (bool ended : ended_) {
      if (!ended) fail("a record that never ended");
    }
  }

 private:
  void end(std::size_t record) {
    if (record >= ended_.size()) ended_.resize(record + 1);
    if (ended_[record]) fail("a record that ended twice");
    ended_[record] = true;
  }

  long stop_after_pieces_;
  std::atomic<long> pieces_{0};  // asked from the threads that write ahead
  std::size_t records_ = 0;
  std::vector<bool> ended_;
};

void extract(const std::string& archive, const std::string& destination, CheckingWatch& watch) {
  ArchiveExtractor extractor(archive, common::SecretText("secret"));
  if (extractor.open() && extractor.extract_all(destination, watch)) watch.expect_every_record_ended();
  extractor.close();
}

// A temporary name (".~ax", six random letters or digits, ".tmp") that the input does not hold: an entry may
// bear such a name, but no input holds a random one.
void expect_no_temporary_file(const fs::path& destination, const std::string& input) {
  if (!fs::exists(destination)) return;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(destination)) {
    const std::string name = item.path().filename().string();
    const bool temporary = name.size() == 14 && name.rfind(".~ax", 0) == 0 && name.compare(10, 4, ".tmp") == 0;
    if (temporary && input.find(name) == std::string::npos) fail("left behind: " + item.path().string());
  }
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = fuzzing::write_input(data, size);
  const fs::path& root = fuzzing::scratch_root();
  const fs::path run = root / "run";
  fs::create_directory(run);
  const bool stopped = size > 0 && data[size - 1] % 4 == 0;
  CheckingWatch watch(stopped ? static_cast<long>(data[0]) : -1);
  try {
    extract(archive.string(), (run / "dest").string(), watch);
  } catch (const std::exception&) {
    // Refused archives are expected; only what they leave behind is checked.
  } catch (const archive::ExtractionStopped&) {
    if (!stopped) fail("stopped unasked");
  }
  expect_no_temporary_file(run / "dest", std::string(reinterpret_cast<const char*>(data), size));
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
