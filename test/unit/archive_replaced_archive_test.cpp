#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "archive/archive_extractor.h"
#include "scratch_folder.h"
#include "zip_recipe.h"

namespace {

using archive::ArchiveExtractor;
using archive::ExtractionSettings;

namespace fs = std::filesystem;

// Renames another archive over the one being extracted at a moment of the extraction's own, on the calling
// thread, so that the threads of the call open nothing before it; notes whether any other thread asked to stop,
// which only threads reading entries do.
class RenamingWatch : public archive::ExtractionWatch {
 public:
  RenamingWatch(std::string replacement, std::string archive, bool at_start)
      : replacement_(std::move(replacement)), archive_(std::move(archive)), at_start_(at_start) {}

  void started(std::size_t, std::uint64_t) override {
    if (at_start_) rename_once();
  }
  void copied(std::uint64_t) override {
    if (!at_start_) rename_once();  // within the first entry's data
  }
  bool should_stop() const override {
    if (std::this_thread::get_id() != caller_) {
      const std::lock_guard<std::mutex> hold(lock_);
      other_thread_read_ = true;
    }
    return false;
  }

  bool renamed_ = false;
  mutable bool other_thread_read_ = false;

 private:
  void rename_once() {
    if (renamed_) return;
    ASSERT_EQ(std::rename(replacement_.c_str(), archive_.c_str()), 0);
    renamed_ = true;
  }

  std::string replacement_;
  std::string archive_;
  bool at_start_;
  std::thread::id caller_ = std::this_thread::get_id();
  mutable std::mutex lock_;
};

class ReplacedArchiveTest : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    archive_ = path("test.zip");
    replacement_ = path("replacement.zip");
    destination_ = path("out");
  }

  // Extracts the archive, the replacement renamed over it at the watch's moment; the failure's message, or
  // "no failure".
  std::string extract_while_replaced(RenamingWatch& watch, const ExtractionSettings& settings) const {
    ArchiveExtractor extractor(archive_, common::SecretText(""), settings);
    if (!extractor.open()) throw std::runtime_error("not opened");
    try {
      extractor.extract_all(destination_, watch);
    } catch (const std::runtime_error& failure) {
      return failure.what();
    }
    return "no failure";
  }

  std::string archive_;
  std::string replacement_;
  std::string destination_;
};

std::string entries(const char* text, int count) {
  return R"({"entries": [{"name": "e{i}.txt", "text": ")" + std::string(text) + R"(", "count": )" +
         std::to_string(count) + "}]";
}

// The replacement has the same layout, byte for byte but for the data and its CRCs, so that a thread reading it
// would find every entry where the listing put it and write its data, checked, under the first archive's names.
TEST_F(ReplacedArchiveTest, ThePoolReadsTheArchiveTheCallOpened) {
  constexpr int count = 1000;
  zip_recipe::apply(archive_, entries("first archive, entry {i}", count) + "}");
  zip_recipe::apply(replacement_, entries("other archive, entry {i}", count) + "}");
  ASSERT_EQ(fs::file_size(archive_), fs::file_size(replacement_));

  RenamingWatch watch(replacement_, archive_, false);
  ExtractionSettings settings;
  settings.threads = 8;
  EXPECT_EQ(extract_while_replaced(watch, settings), "no failure");
  EXPECT_TRUE(watch.renamed_);
  EXPECT_TRUE(watch.other_thread_read_) << "no entry was written ahead";
  int replaced = 0;
  for (int i = 0; i < count; ++i) {
    const std::string name = "e" + std::to_string(i) + ".txt";
    const std::string bytes = read_file(destination_ + "/" + name);
    if (bytes != "first archive, entry " + std::to_string(i)) {
      ADD_FAILURE() << name << ": " << bytes;
      if (++replaced == 3) break;
    }
  }
}

// The local headers that the overlap check reads on threads must be the call's archive's: here the replacement
// lacks the first archive's second record pointing at one entry's data, and a check that read it would let that
// archive through.
TEST_F(ReplacedArchiveTest, TheOverlapCheckReadsTheArchiveTheCallOpened) {
  constexpr int count = 16;
  const std::string same_entries = entries("b", count) + R"(, "changes": )";
  zip_recipe::apply(archive_, same_entries + R"([{"change": "point", "record": 15, "to": 14}]})");
  zip_recipe::apply(replacement_, same_entries + "[]}");

  RenamingWatch watch(replacement_, archive_, true);
  ExtractionSettings settings;
  settings.threads = 8;
  settings.headers_per_reader = 1;  // the last records' headers read on a thread of their own
  EXPECT_EQ(extract_while_replaced(watch, settings), "Error overlapping internal file 'e15.txt' in zip");
  EXPECT_TRUE(watch.renamed_);
  EXPECT_FALSE(fs::exists(destination_));
}

}  // namespace
