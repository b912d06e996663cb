#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/output_folders.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using archive::make_folders;
using archive::normalize_folder_path;
using archive::parent_folder;

TEST(ParentFolder, CutsAtTheLastSeparatorOfEitherKind) {
  struct Case {
    const char* path;
    const char* expected;
  };
  for (const Case c : {Case{"", ""}, Case{"a", ""}, Case{"a/b", "a"}, Case{"a\\b", "a"}, Case{"a/b/", "a/b"},
                       Case{"/x", ""}, Case{"C:\\out/a/b/c.txt", "C:\\out/a/b"}, Case{"a/b\\c/d", "a/b\\c"}}) {
    EXPECT_EQ(parent_folder(c.path), c.expected) << c.path;
  }
}

TEST(NormalizeFolderPath, FollowsTheFolderRules) {
  struct Case {
    const char* path;
    const char* expected;
  };
  for (const Case c : {Case{"a/../c", "a/../c"}, Case{"/a/../c", "/c"}, Case{"C:/out/a/../b", "C:/out/b"},
                       Case{"/a/b/../../c", "/c"}, Case{"C:\\out\\a\\..\\b", "C:/out/b"}, Case{"a\\b", "a/b"},
                       Case{"././a/b", "a/b"}, Case{"a//b///c", "a/b/c"}, Case{"//server/share", "//server/share"},
                       Case{"///x", "//x"}, Case{"a/./c", "a/c"}, Case{"a/././c", "a/c"}, Case{"/a/..", "/a/.."},
                       Case{"a/b/../c", "a/c"}, Case{"../a/b/../c", "../a/c"}, Case{"x/a/../../c", "x/../c"},
                       Case{"/x/a/../../c", "/c"}, Case{"", ""}}) {
    EXPECT_EQ(normalize_folder_path(c.path), c.expected) << c.path;
  }
}

using MakeFolders = ScratchFolder;

TEST_F(MakeFolders, CreatesEveryMissingFolderAndAcceptsAnExistingOne) {
  EXPECT_TRUE(make_folders(path("a/b/c")));
  EXPECT_TRUE(fs::is_directory(path("a/b/c")));
  EXPECT_TRUE(make_folders(path("a/b/c")));
}

TEST_F(MakeFolders, ReadsBothSeparatorsAndDropsCurrentFolderSteps) {
  EXPECT_TRUE(make_folders(path("x\\y/./z")));
  EXPECT_TRUE(fs::is_directory(path("x/y/z")));
}

TEST_F(MakeFolders, FailsWhereAFileStandsAndLeavesTheFile) {
  write_file(path("file"), "kept");
  EXPECT_FALSE(make_folders(path("file/sub")));
  EXPECT_FALSE(make_folders(path("file")));
  EXPECT_EQ(read_file(path("file")), "kept");
}

}  // namespace
