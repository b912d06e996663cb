#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "archive/output_file.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using archive::open_output_file;
using archive::OutputFile;

std::size_t entry_count(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  return names;
}

using OutputFiles = ScratchFolder;

// A process killed during an entry leaves its temporary file: the name must say what it is (the README
// documents the pattern), and no file of that pattern that the extraction did not make is removed.
TEST_F(OutputFiles, TheTemporaryFileIsNamedForWhatItIsAndOnlyOursIsRemoved) {
  write_file(path(".~ax000000.tmp"), "someone else's");
  {
    auto file = open_output_file(path("out.bin"));
    ASSERT_NE(file, nullptr);
    std::vector<std::string> names = names_in(root_);
    ASSERT_EQ(names.size(), 2u);
    const std::string temporary = names[0] == ".~ax000000.tmp" ? names[1] : names[0];
    EXPECT_TRUE(std::regex_match(temporary, std::regex(R"(\.~ax[0-9a-z]{6}\.tmp)"))) << temporary;
  }
  EXPECT_EQ(names_in(root_), std::vector<std::string>{".~ax000000.tmp"});
  EXPECT_EQ(read_file(path(".~ax000000.tmp")), "someone else's");
}

// The names of the former fixed series (.extracting-0.tmp to .extracting-99.tmp), taken by files and
// folders alike, once made every later entry be passed over.
TEST_F(OutputFiles, NamesTakenInAdvanceDoNotStopAnEntry) {
  for (int i = 0; i < 100; ++i) {
    const std::string name = path(".extracting-" + std::to_string(i) + ".tmp");
    if (i % 2 == 0) write_file(name, "taken");
    else fs::create_directory(name);
  }
  auto file = open_output_file(path("out.txt"));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->write("data", 4));
  EXPECT_EQ(file->commit(), OutputFile::CommitResult::committed);
  EXPECT_EQ(read_file(path("out.txt")), "data");
  EXPECT_EQ(entry_count(root_), 101u);
}

// A final path that just fits the platform's longest path has no room for a temporary name beside it:
// the entry is written in place instead of being passed over.
TEST_F(OutputFiles, AFinalPathAtTheLengthLimitIsStillWritten) {
  std::string folder = root_;
  const std::size_t folder_length = PATH_MAX - 1 - 2;  // room for "/" and a one-letter name
  while (folder.size() + 201 <= folder_length) folder += "/" + std::string(200, 'f');
  folder += "/" + std::string(folder_length - folder.size() - 1, 'g');
  ASSERT_EQ(folder.size(), folder_length);
  fs::create_directories(folder);
  for (const bool existing : {false, true}) {
    if (existing) write_file(folder + "/x", "old");
    auto file = open_output_file(folder + "/x");
    ASSERT_NE(file, nullptr) << existing;
    EXPECT_TRUE(file->write("new", 3));
    EXPECT_EQ(file->commit(), OutputFile::CommitResult::committed);
    EXPECT_EQ(read_file(folder + "/x"), "new");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"x"});
    fs::remove(folder + "/x");
  }
  // An unfinished entry leaves no file that was not there before.
  EXPECT_NE(open_output_file(folder + "/x"), nullptr);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(OutputFiles, CommittedFileHoldsItsBytesAndNothingElseRemains) {
  {
    auto file = open_output_file(path("out.bin"));
    ASSERT_NE(file, nullptr);
    const std::string bytes("a\0b", 3);
    EXPECT_TRUE(file->write(bytes.data(), bytes.size()));
    EXPECT_EQ(file->commit(), OutputFile::CommitResult::committed);
  }
  EXPECT_EQ(read_file(path("out.bin")), std::string("a\0b", 3));
  EXPECT_EQ(entry_count(root_), 1u);
}

TEST_F(OutputFiles, UncommittedFileLeavesAnExistingFileIntact) {
  write_file(path("keep.txt"), "old content");
  {
    auto file = open_output_file(path("keep.txt"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->write("garbage", 7));
  }
  EXPECT_EQ(read_file(path("keep.txt")), "old content");
  EXPECT_EQ(entry_count(root_), 1u);
}

TEST_F(OutputFiles, CommitReplacesAnExistingFile) {
  write_file(path("keep.txt"), "old content");
  auto file = open_output_file(path("keep.txt"));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->write("new", 3));
  EXPECT_EQ(file->commit(), OutputFile::CommitResult::committed);
  EXPECT_EQ(read_file(path("keep.txt")), "new");
}

TEST_F(OutputFiles, NoFileOpensAtAFolderOrInAMissingOne) {
  fs::create_directory(path("docs"));
  EXPECT_EQ(open_output_file(path("docs")), nullptr);
  EXPECT_EQ(open_output_file(path("docs/")), nullptr);
  EXPECT_EQ(open_output_file(path("missing/x.txt")), nullptr);
  EXPECT_EQ(entry_count(root_), 1u);
  EXPECT_TRUE(fs::is_empty(path("docs")));
}

TEST_F(OutputFiles, NoFileOpensOverAReadOnlyFile) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
  write_file(path("ro.txt"), "read only");
  fs::permissions(path("ro.txt"), fs::perms::owner_read);
  EXPECT_EQ(open_output_file(path("ro.txt")), nullptr);
  EXPECT_EQ(read_file(path("ro.txt")), "read only");
}

}  // namespace
