#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "archive/output_file.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using archive::open_output_file;
using archive::OutputFile;

std::size_t entry_count(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

using OutputFiles = ScratchFolder;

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
