#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/folder_handles.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class PlatformFolder : public ScratchFolder {
 protected:
  // Holds the names of direct entries, subfolders included, as a set because directory order is
  // unspecified.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& item : fs::directory_iterator(root_)) found.insert(item.path().filename().string());
    return found;
  }
};

// A file without a name is named once, where nothing is under the name, and goes if it is closed unnamed.
TEST_F(PlatformFolder, UnnamedFilesAreNamedOnlyWhereNothingIs) {
  const platform::Folder folder = platform::Folder::open(root_);
  platform::WritableFile first = folder.create_unnamed_file();
  ASSERT_TRUE(first.is_open()) << "the file system of " << root_ << " has no unnamed files";
  ASSERT_TRUE(first.write("first", 5));
  // Has to come before close(), as an unnamed file is gone once it is closed.
  EXPECT_TRUE(folder.link_file(first, "a.txt"));
  EXPECT_TRUE(first.close());
  platform::WritableFile second = folder.create_unnamed_file();
  ASSERT_TRUE(second.write("second", 6));
  EXPECT_FALSE(folder.link_file(second, "a.txt"));
  // The refused link leaves the file open and unnamed, so closing it succeeds and drops "second".
  EXPECT_TRUE(second.close());
  EXPECT_EQ(read_file(path("a.txt")), "first");
  EXPECT_EQ(names(), std::set<std::string>{"a.txt"});
}

TEST_F(PlatformFolder, AMoveToANewNameReplacesNothing) {
  const platform::Folder folder = platform::Folder::open(root_);
  write_file(path("from.txt"), "moved");
  write_file(path("kept.txt"), "kept");
  EXPECT_FALSE(folder.move_to_new_name("from.txt", folder, "kept.txt", {}));
  EXPECT_EQ(read_file(path("kept.txt")), "kept");
  EXPECT_TRUE(folder.move_to_new_name("from.txt", folder, "new.txt", {}));
  EXPECT_EQ(read_file(path("new.txt")), "moved");
  ASSERT_TRUE(folder.create_child("empty"));
  EXPECT_TRUE(folder.remove_child("empty"));
  EXPECT_EQ(names(), (std::set<std::string>{"kept.txt", "new.txt"}));
}

}  // namespace
