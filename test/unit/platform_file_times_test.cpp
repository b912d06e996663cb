/*
 * Checks that a file open for writing can be given a modification time from a packed DOS date and
 * time, read as local time. The fixture pins the process's time zone to UTC and puts the old one
 * back afterwards, and one test switches through real zones in between. Each test first removes
 * the file made by the fixture, because creating a file fails while its name is taken.
 */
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
    // Copied into a string, because the setenv() below may invalidate the pointer that getenv()
    // returned.
    saved_zone_ = zone != nullptr ? zone : "";
    had_zone_ = zone != nullptr;
    setenv("TZ", "UTC0", 1);
    // The C library keeps its own zone data, so a changed TZ has to be followed by tzset().
    tzset();
    write_file(path("f.txt"), "x");
  }
  void TearDown() override {
    // Also undoes the zones that a test set itself, so later tests in the process see the original
    // setting.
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
  // Packs the date into the high 16 bits and the time into the low 16: years since 1980, month and
  // day, then hour, minute and half the seconds. An odd second is rounded down. 2015-06-03
  // 10:30:16 becomes 0x46C3 and 0x53C8.
  static std::uint32_t dos(int year, int month, int day, int hour, int minute, int second) {
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
  }

  std::string saved_zone_;
  // Tells an unset TZ from one set to an empty value, which mean different zones.
  bool had_zone_ = false;
};

TEST_F(SetFileTimes, SetsTheLastWriteTimeToTheEntryDate) {
  ASSERT_TRUE(std::filesystem::remove(path("f.txt")));
  platform::WritableFile file = platform::Folder::open(root_).create_file("f.txt");
  ASSERT_TRUE(file.is_open());
  EXPECT_TRUE(file.write("x", 1));
  // Comes after the write, since writing would itself move the modification time.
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
  // Gives both times a known value, with the access time first; set_times() must then change only
  // the second.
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
  // In order: month and day 0, 30 February, month 13, hour 24, and a valid date of 15 June 2021
  // with hour 31, minute 63 and second 62. All of these fit their bit fields, so only a range
  // check can tell them apart from real dates.
  for (const std::uint32_t impossible : {0u, dos(2021, 2, 30, 0, 0, 0), dos(2021, 13, 1, 0, 0, 0),
                                         dos(2021, 1, 1, 24, 0, 0), 0x52CF0000u | 0xFFFFu}) {
    file.set_times(impossible);
    EXPECT_EQ(modified(), before) << std::hex << impossible;
  }
}

// Each local time is the moment that mktime makes of it, in zones with summer times, half-hour changes and a
// skipped day, at every half hour of the years around them: the skipped and repeated hours included.
TEST_F(SetFileTimes, TakesEachLocalTimeAsMktimeDoes) {
  ASSERT_TRUE(std::filesystem::remove(path("f.txt")));
  platform::WritableFile file = platform::Folder::open(root_).create_file("f.txt");
  ASSERT_TRUE(file.is_open());
  for (const char* zone : {"Europe/Berlin", "America/Sao_Paulo", "Australia/Lord_Howe", "Pacific/Apia"}) {
    // With a missing zone file the C library may quietly fall back to UTC, and the comparison
    // would pass without testing any change of the clock.
    ASSERT_TRUE(std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone)) << zone;
    setenv("TZ", zone, 1);
    tzset();
    int checked = 0;
    for (const int year : {2011, 2016}) {
      for (int month = 1; month <= 12; ++month) {
        // Divisibility by 4 is enough for the two years used, 2011 and 2016.
        const int days = month == 2 ? (year % 4 == 0 ? 29 : 28)
                                    : (month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31);
        for (int day = 1; day <= days; ++day) {
          for (int half_hour = 0; half_hour < 48; ++half_hour) {
            std::tm local{};
            local.tm_year = year - 1900;
            local.tm_mon = month - 1;
            local.tm_mday = day;
            local.tm_hour = half_hour / 2;
            local.tm_min = half_hour % 2 * 30;
            // A negative value lets mktime() decide whether summer time applies; 0 or 1 would
            // state it.
            local.tm_isdst = -1;
            // mktime() rewrites its argument, and moves a skipped hour to another one, so it gets
            // a copy and `local` keeps the fields that are packed below.
            std::tm normalised = local;
            const std::time_t expected = std::mktime(&normalised);
            file.set_times(dos(year, month, day, local.tm_hour, local.tm_min, 0));
            ASSERT_EQ(modified(), expected) << zone << " " << year << "-" << month << "-" << day << " "
                                            << local.tm_hour << ":" << local.tm_min;
            ++checked;
          }
        }
      }
    }
    // 731 days of 48 half hours make 35088 checks per zone.
    EXPECT_EQ(checked, (365 + 366) * 48) << zone;
  }
}

}  // namespace
