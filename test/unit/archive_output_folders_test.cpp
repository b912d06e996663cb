#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include "../fixtures/generated_text.h"
#include "archive/writing/output_folders.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using archive::make_folders;
using archive::normalize_folder_path;

TEST(NormalizeFolderPath, FollowsTheFolderRules) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // Two leading slashes survive, as "//server/share" needs them, while further ones collapse:
  // "///x" becomes "//x".
  for (const Case c : {Case{"a/../c", "a/../c"}, Case{"/a/../c", "/c"}, Case{"C:/out/a/../b", "C:/out/b"},
                       Case{"/a/b/../../c", "/c"}, Case{"C:\\out\\a\\..\\b", "C:/out/b"}, Case{"a\\b", "a/b"},
                       Case{"././a/b", "a/b"}, Case{"a//b///c", "a/b/c"}, Case{"//server/share", "//server/share"},
                       Case{"///x", "//x"}, Case{"a/./c", "a/c"}, Case{"a/././c", "a/c"}, Case{"/a/..", "/a/.."},
                       Case{"a/b/../c", "a/c"}, Case{"../a/b/../c", "../a/c"}, Case{"x/a/../../c", "x/../c"},
                       Case{"/x/a/../../c", "/c"}, Case{"", ""}}) {
    EXPECT_EQ(normalize_folder_path(c.path), c.expected) << c.path;
  }
}

// make_folders normalises a path once and then works on its prefixes; that holds only if each prefix that
// ends before a separator is left as it is by normalisation.
TEST(NormalizeFolderPath, LeavesThePrefixesOfANormalisedPathAsTheyAre) {
  // The pieces are joined with nothing between them, so neighbours can form new components: "."
  // and "." make "..", "a" and "bc" make "abc".
  const char* const pieces[] = {"a", "bc", ".", "..", "/", "\\", "//", "./", "../", "/../", "/./"};
  generated::Sequence sequence(7);
  for (int round = 0; round < 20000; ++round) {
    std::string path;
    for (int i = 0; i < 8; ++i) path += pieces[(sequence.next() >> 16) % (sizeof pieces / sizeof pieces[0])];
    const std::string full = normalize_folder_path(path);
    // The search starts at 1 because a separator at 0 would leave an empty prefix. For "a/b/c" the
    // prefixes checked are "a" and "a/b".
    for (std::size_t at = full.find_first_of("/\\", 1); at != std::string::npos;
         at = full.find_first_of("/\\", at + 1)) {
      EXPECT_EQ(normalize_folder_path(full.substr(0, at)), full.substr(0, at)) << path;
    }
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

// Each missing folder was once a call of its own, normalising the whole path again: 100 000 levels ran out of
// stack. Past the platform's longest path nothing can be created, and the call says so.
TEST_F(MakeFolders, ADeepPathIsCreatedUpToTheLongestPathAndThenRefused) {
  std::string deep = root_;
  while (deep.size() < 200000) deep += "/d";
  EXPECT_FALSE(make_folders(deep));
  std::string deepest_made = root_;
  // With an error code, is_directory returns false for a path that is too long and so ends the
  // loop; the overload without one would throw.
  std::error_code too_long;
  while (fs::is_directory(deepest_made + "/d", too_long)) deepest_made += "/d";
  EXPECT_LE(deepest_made.size(), static_cast<std::size_t>(PATH_MAX - 1));
  // PATH_MAX counts the terminating null, and one more "/d" adds two characters. With a limit of
  // 4096 and a root of 20 characters, the deepest path has 4094: it fits in 4095, and 4096 would
  // not.
  EXPECT_GT(deepest_made.size() + 2, static_cast<std::size_t>(PATH_MAX - 1));
}

TEST_F(MakeFolders, FailsWhereAFileStandsAndLeavesTheFile) {
  write_file(path("file"), "kept");
  EXPECT_FALSE(make_folders(path("file/sub")));
  EXPECT_FALSE(make_folders(path("file")));
  EXPECT_EQ(read_file(path("file")), "kept");
}

}  // namespace
