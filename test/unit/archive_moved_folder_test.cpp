#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "archive/archive_extractor.h"
#include "scratch_folder.h"
#include "zip_recipe.h"

namespace {

using archive::ArchiveExtractor;
using archive::ExtractionSettings;

namespace fs = std::filesystem;

// Moves the folder of the entries away once the first entry is written, and puts a link to a folder outside in
// its place unless `outside` is empty, as another process might: on the calling thread, so that the call's other
// threads start after it.
class MovingWatch : public archive::ExtractionWatch {
 public:
  MovingWatch(std::string folder, std::string moved_to, std::string outside)
      : folder_(std::move(folder)), moved_to_(std::move(moved_to)), outside_(std::move(outside)) {}

  void written(std::size_t, const std::string&, std::uint64_t) override {
    if (moved_) return;
    moved_ = true;
    ASSERT_EQ(std::rename(folder_.c_str(), moved_to_.c_str()), 0);
    if (!outside_.empty()) fs::create_directory_symlink(outside_, folder_);
  }

  bool moved_ = false;

 private:
  std::string folder_;
  std::string moved_to_;
  std::string outside_;
};

class MovedFolderTest : public ScratchFolder {};

// The entries meant for the folder go on into it, under its new name, however many threads write them; none
// follows the link, and no folder is made anew under the old name.
TEST_F(MovedFolderTest, EntriesFollowTheFolderTheTurnEntered) {
  constexpr int count = 200;
  const std::string archive = path("test.zip");
  zip_recipe::apply(archive, R"({"entries": [{"name": "sub/e{i}.txt", "text": "entry {i}", "count": )" +
                                 std::to_string(count) + "}]}");
  const std::string destination = path("out");
  const std::string outside = path("outside");
  fs::create_directory(outside);
  for (const bool linked : {false, true}) {
    for (const unsigned threads : {1u, 8u}) {
      const std::string label = std::to_string(threads) + " threads" + (linked ? ", a link in its place" : "");
      fs::remove_all(destination);
      MovingWatch watch(destination + "/sub", destination + "/moved", linked ? outside : "");
      ExtractionSettings settings;
      settings.threads = threads;
      ArchiveExtractor extractor(archive, common::SecretText(""), settings);
      ASSERT_TRUE(extractor.open());
      EXPECT_TRUE(extractor.extract_all(destination, watch));
      ASSERT_TRUE(watch.moved_);
      EXPECT_TRUE(fs::is_empty(outside)) << label;
      EXPECT_EQ(fs::exists(fs::symlink_status(destination + "/sub")), linked) << label;
      int wrong = 0;
      for (int i = 0; i < count && wrong < 3; ++i) {
        const std::string file = destination + "/moved/e" + std::to_string(i) + ".txt";
        if (!fs::exists(file) || read_file(file) != "entry " + std::to_string(i)) {
          ADD_FAILURE() << label << ": " << file;
          ++wrong;
        }
      }
    }
  }
}

}  // namespace
