#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "scratch_folder.h"

namespace {

// The date-times are compared in a fixed zone, so that the expected moments are plain constants.
class SetFileTimes : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    const char* zone = std::getenv("TZ");
    saved_zone_ = zone != nullptr ? zone : "";
    had_zone_ = zone != nullptr;
    setenv("TZ", "UTC0", 1);
    tzset();
    write_file(path("f.txt"), "x");
  }
  void TearDown() override {
    if (had_zone_) {
      setenv("TZ", saved_zone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    ScratchFolder::TearDown();
  }
  std::time_t modified() const {
    struct stat info {};
    stat(path("f.txt").c_str(), &info);
    return info.st_mtime;
  }
  static std::uint32_t dos(int year, int month, int day, int hour, int minute, int second) {
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
  }

  std::string saved_zone_;
  bool had_zone_ = false;
};

TEST_F(SetFileTimes, SetsTheLastWriteTimeToTheEntryDate) {
  ASSERT_TRUE(std::filesystem::remove(path("f.txt")));
  platform::WritableFile file = platform::Folder::open(root_).create_file("f.txt");
  ASSERT_TRUE(file.is_open());
  EXPECT_TRUE(file.write("x", 1));
  file.set_times(dos(2015, 6, 3, 10, 30, 16));
  EXPECT_TRUE(file.close());
  EXPECT_EQ(modified(), 1433327416);  // 2015-06-03T10:30:16Z
}

// The last-access time is not the entry's: it stays as writing the file left it.
TEST_F(SetFileTimes, LeavesTheLastAccessTime) {
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path("f.txt").c_str(), times, 0), 0);
  platform::WritableFile file = platform::Folder::open(root_).create_file("f.txt");
  EXPECT_FALSE(file.is_open());  // something is at the path
  ASSERT_TRUE(std::filesystem::remove(path("f.txt")));
  file = platform::Folder::open(root_).create_file("f.txt");
  ASSERT_TRUE(file.is_open());
  ASSERT_EQ(utimensat(AT_FDCWD, path("f.txt").c_str(), times, 0), 0);
  file.set_times(dos(2015, 6, 3, 10, 30, 16));
  file.close();
  struct stat info {};
  stat(path("f.txt").c_str(), &info);
  EXPECT_EQ(info.st_atime, 1000000000);
  EXPECT_EQ(info.st_mtime, 1433327416);
}

TEST_F(SetFileTimes, LeavesTheTimeOfAnImpossibleDate) {
  ASSERT_TRUE(std::filesystem::remove(path("f.txt")));
  platform::WritableFile file = platform::Folder::open(root_).create_file("f.txt");
  ASSERT_TRUE(file.is_open());
  const std::time_t before = modified();
  for (const std::uint32_t impossible : {0u, dos(2021, 2, 30, 0, 0, 0), dos(2021, 13, 1, 0, 0, 0),
                                         dos(2021, 1, 1, 24, 0, 0), 0x52CF0000u | 0xFFFFu}) {
    file.set_times(impossible);
    EXPECT_EQ(modified(), before) << std::hex << impossible;
  }
}

}  // namespace
