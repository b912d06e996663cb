#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_handles.h"
#include "scratch_folder.h"

namespace {

struct Moment {
  int year, month, day, hour, minute, second;
};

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
  static std::uint32_t dos(const Moment& m) { return dos(m.year, m.month, m.day, m.hour, m.minute, m.second); }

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

// A listing tells the time that set_times gives the file, and none where it leaves the file's own.
TEST_F(SetFileTimes, TellsInMillisecondsTheTimeItSets) {
  for (const std::uint32_t date_time :
       {dos(2015, 6, 3, 10, 30, 16), dos(1980, 1, 1, 0, 0, 0), dos(2107, 12, 31, 23, 59, 58)}) {
    platform::WritableFile file = platform::Folder::open(root_).create_file("t.txt");
    ASSERT_TRUE(file.is_open());
    file.set_times(date_time);
    file.close();
    struct stat info {};
    ASSERT_EQ(stat(path("t.txt").c_str(), &info), 0);
    ASSERT_TRUE(std::filesystem::remove(path("t.txt")));
    EXPECT_EQ(platform::milliseconds_of_dos_datetime(date_time), std::int64_t{info.st_mtime} * 1000)
        << std::hex << date_time;
  }
  EXPECT_EQ(platform::milliseconds_of_dos_datetime(dos(2015, 6, 3, 10, 30, 16)), std::int64_t{1433327416} * 1000);
  for (const std::uint32_t impossible : {0u, dos(2021, 2, 30, 0, 0, 0), dos(2021, 1, 1, 24, 0, 0)}) {
    EXPECT_FALSE(platform::milliseconds_of_dos_datetime(impossible).has_value()) << std::hex << impossible;
  }
}

// Each local time is the moment that mktime makes of it, in zones with summer times, half-hour changes and a
// skipped day, at every half hour of the years around them: the skipped and repeated hours included. Walked in
// order, mktime carries the offset of the half hour before into a repeated hour and so reads its first
// occurrence; the repeated and skipped times in other orders are the tables below.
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

std::tm fields_of(const Moment& m) {
  std::tm fields{};
  fields.tm_year = m.year - 1900;
  fields.tm_mon = m.month - 1;
  fields.tm_mday = m.day;
  fields.tm_hour = m.hour;
  fields.tm_min = m.minute;
  fields.tm_sec = m.second;
  fields.tm_isdst = -1;
  return fields;
}

std::time_t utc(const Moment& m) {
  std::tm fields = fields_of(m);
  return timegm(&fields);
}

// A local time at a change of offset, with the instant it must name, and a time on each side of the change
// (within two days of it, where a conversion looks closer) with theirs. The instants are the zones' published
// rules worked out by hand, as UTC.
struct AtAChange {
  const char* name;
  const char* zone;
  Moment local, expected;
  Moment before_local, before_utc;
  Moment after_local, after_utc;
};

// A repeated time is its first occurrence, the earlier instant. A skipped time is read as mktime reads it
// whatever came before: with the offset that puts it in summer time (Dublin's summer time is its standard
// time, so it goes back there), and where neither or both readings are summer times, with the offset before
// the change.
const AtAChange at_a_change[] = {
    {"Berlin repeated", "Europe/Berlin", {2021, 10, 31, 2, 30, 0}, {2021, 10, 31, 0, 30, 0},
     {2021, 10, 30, 12, 0, 0}, {2021, 10, 30, 10, 0, 0}, {2021, 11, 1, 12, 0, 0}, {2021, 11, 1, 11, 0, 0}},
    {"Berlin skipped", "Europe/Berlin", {2021, 3, 28, 2, 30, 0}, {2021, 3, 28, 1, 30, 0},
     {2021, 3, 27, 12, 0, 0}, {2021, 3, 27, 11, 0, 0}, {2021, 3, 29, 12, 0, 0}, {2021, 3, 29, 10, 0, 0}},
    {"London repeated", "Europe/London", {2021, 10, 31, 1, 59, 58}, {2021, 10, 31, 0, 59, 58},
     {2021, 10, 30, 12, 0, 0}, {2021, 10, 30, 11, 0, 0}, {2021, 11, 1, 12, 0, 0}, {2021, 11, 1, 12, 0, 0}},
    {"London skipped", "Europe/London", {2021, 3, 28, 1, 30, 0}, {2021, 3, 28, 1, 30, 0},
     {2021, 3, 27, 12, 0, 0}, {2021, 3, 27, 12, 0, 0}, {2021, 3, 29, 12, 0, 0}, {2021, 3, 29, 11, 0, 0}},
    {"Lord Howe repeated", "Australia/Lord_Howe", {2021, 4, 4, 1, 45, 0}, {2021, 4, 3, 14, 45, 0},
     {2021, 4, 3, 12, 0, 0}, {2021, 4, 3, 1, 0, 0}, {2021, 4, 5, 12, 0, 0}, {2021, 4, 5, 1, 30, 0}},
    {"Lord Howe skipped", "Australia/Lord_Howe", {2021, 10, 3, 2, 15, 0}, {2021, 10, 2, 15, 45, 0},
     {2021, 10, 2, 12, 0, 0}, {2021, 10, 2, 1, 30, 0}, {2021, 10, 4, 12, 0, 0}, {2021, 10, 4, 1, 0, 0}},
    {"Dublin skipped", "Europe/Dublin", {2021, 3, 28, 1, 30, 0}, {2021, 3, 28, 0, 30, 0},
     {2021, 3, 27, 12, 0, 0}, {2021, 3, 27, 12, 0, 0}, {2021, 3, 29, 12, 0, 0}, {2021, 3, 29, 11, 0, 0}},
    {"Pyongyang skipped", "Asia/Pyongyang", {2018, 5, 4, 23, 45, 0}, {2018, 5, 4, 15, 15, 0},
     {2018, 5, 4, 12, 0, 0}, {2018, 5, 4, 3, 30, 0}, {2018, 5, 6, 12, 0, 0}, {2018, 5, 6, 3, 0, 0}},
};

std::time_t modified_time(const std::string& file) {
  struct stat info {};
  return stat(file.c_str(), &info) == 0 ? info.st_mtime : -1;
}

// mktime keeps its last offset as the first guess of its next call, process-wide; glibc then answers a
// repeated time with whichever occurrence that guess reaches first. Each local time is converted after each
// side of the change, taken both by mktime itself and by set_times.
TEST_F(SetFileTimes, TakesAChangeOfOffsetTheSameWayAfterAnyOtherTime) {
  ASSERT_TRUE(std::filesystem::remove(path("f.txt")));
  platform::WritableFile file = platform::Folder::open(root_).create_file("f.txt");
  ASSERT_TRUE(file.is_open());
  for (const AtAChange& row : at_a_change) {
    ASSERT_TRUE(std::filesystem::exists(std::string("/usr/share/zoneinfo/") + row.zone)) << row.zone;
    setenv("TZ", row.zone, 1);
    tzset();
    const struct {
      const char* name;
      Moment local, utc;
    } sides[] = {{"before", row.before_local, row.before_utc}, {"after", row.after_local, row.after_utc}};
    for (const auto& side : sides) {
      std::tm fields = fields_of(side.local);
      EXPECT_EQ(std::mktime(&fields), utc(side.utc)) << row.name << ", " << side.name << " by mktime";
      file.set_times(dos(side.local));
      EXPECT_EQ(modified(), utc(side.utc)) << row.name << ", " << side.name;
      file.set_times(dos(row.local));
      EXPECT_EQ(modified(), utc(row.expected)) << row.name << ", after " << side.name;
      fields = fields_of(row.local);
      std::mktime(&fields);  // whichever occurrence mktime answers, its guess is now the change's other side
      file.set_times(dos(row.local));
      EXPECT_EQ(modified(), utc(row.expected)) << row.name << ", after " << side.name << " and mktime";
    }
  }
}

// Eight threads convert a repeated time at once, each with times on both sides of the change in between, so
// that a remembered offset of any thread would reach the others.
TEST_F(SetFileTimes, TakesARepeatedTimeTheSameWayOnEveryThread) {
  const AtAChange& row = at_a_change[0];
  setenv("TZ", row.zone, 1);
  tzset();
  constexpr int threads = 8;
  constexpr int rounds = 200;
  std::vector<std::vector<std::time_t>> seen(threads);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      const std::string name = "t" + std::to_string(t);
      platform::WritableFile file = platform::Folder::open(root_).create_file(name);
      if (!file.is_open()) return;
      for (int round = 0; round < rounds; ++round) {
        file.set_times(dos((round + t) % 2 == 0 ? row.before_local : row.after_local));
        file.set_times(dos(row.local));
        seen[t].push_back(modified_time(path(name)));
      }
    });
  }
  for (std::thread& thread : running) thread.join();
  for (int t = 0; t < threads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(rounds)) << "thread " << t;
    for (int round = 0; round < rounds; ++round) {
      ASSERT_EQ(seen[t][round], utc(row.expected)) << "thread " << t << ", round " << round;
    }
  }
}

}  // namespace
