/*
 * Checks how archive entry names become output paths and how files are then written, replaced and
 * dated on disk. The first tests run tables of strings through functions that work on text alone
 * and need no folder. The later ones use ScratchFolder fixtures: they build paths with path(),
 * call the function under test and inspect what stands on disk afterwards, leftovers included.
 * StampFileTime also changes the time zone of the whole process, so its set-up and tear-down must
 * stay paired.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "archive/output_files.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Files written by the tests; read back with read_file.
void write_text(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

std::size_t entry_count(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ComposeOutputPath, JoinsWithSlashOrUsesTheNameAlone) {
  struct Case {
    const char* destination;
    const char* name;
    const char* expected;
  };
  for (const Case c : {Case{"", "a.txt", "a.txt"}, Case{"C:\\out", "a/b/c.txt", "C:\\out/a/b/c.txt"},
                       Case{"out/", "x.txt", "out//x.txt"}, Case{"out\\", "docs/", "out\\/docs/"}}) {
    EXPECT_EQ(compose_output_path(c.destination, c.name), c.expected) << c.destination << " + " << c.name;
  }
}

TEST(IsSafeEntryName, RefusesEveryFormThatLeavesTheDestination) {
  using namespace std::string_literals;
  // The s suffix keeps the full length of names with an embedded null; a plain literal would end
  // there and hide the part behind it. A ".." component is refused even where the path would stay
  // inside, as in "a\..\x", which resolves to "x".
  for (const std::string name :
       {"../x.txt"s, "a/../../x.txt"s, "/x.txt"s, "\\x.txt"s, "//server/x.txt"s, "C:/x.txt"s, "c:x"s, "z:\\x"s,
        "a\\..\\x"s, "a/..\\..\\x"s, ".."s, "../"s, "a/.."s, "good2.txt\0../../evil.txt"s, "a\0"s}) {
    EXPECT_FALSE(is_safe_entry_name(name)) << name;
  }
}

TEST(IsSafeEntryName, AcceptsNamesThatStayInside) {
  for (const std::string name : {"a/b.txt", "a/./c/b.txt", "./a.txt", "...", "..a", "a../b", "docs/", "a//b.txt",
                                 "1x/y", "x\\y.txt"}) {
    EXPECT_TRUE(is_safe_entry_name(name)) << name;
  }
}

TEST(NamesWindowsSpecialFile, FindsDeviceNamesAndStreamsInAnyComponent) {
  // Case does not matter, and what follows the first dot is ignored: "a/NUL.tar.gz" is found
  // through "NUL". Spaces before the dot are dropped as well, and a colon is enough by itself.
  for (const std::string name : {"CON", "con.txt", "a/NUL.tar.gz", "aux/evil.txt", "COM1", "lpt9.log", "Prn",
                                 "CON .txt", "x\\conin$", "ConOut$", "COM\xB9", "ads.txt:hidden", "a/b:c/d",
                                 "::$DATA"}) {
    EXPECT_TRUE(names_windows_special_file(name)) << name;
  }
  // The part before the dot must match as a whole, and "COM0", "COM10" and "LPT" lack the single
  // non-zero digit of a port name.
  for (const std::string name : {"console.txt", "COM0", "COM10", "LPT", "a/b.txt", "nul_x", "icon", "con-x/y",
                                 "auxiliary"}) {
    EXPECT_FALSE(names_windows_special_file(name)) << name;
  }
}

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
  // In these cases a ".." cancels the folder before it only if that folder has a separator before
  // it and the ".." has one after it. So "x/a/../../c" loses "a/.." and becomes "x/../c", where
  // "x" starts the path and stays; "/a/.." stays for want of a final separator.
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
  write_text(path("file"), "kept");
  EXPECT_FALSE(make_folders(path("file/sub")));
  EXPECT_FALSE(make_folders(path("file")));
  EXPECT_EQ(read_file(path("file")), "kept");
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
  write_text(path("keep.txt"), "old content");
  {
    auto file = open_output_file(path("keep.txt"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->write("garbage", 7));
  }
  EXPECT_EQ(read_file(path("keep.txt")), "old content");
  EXPECT_EQ(entry_count(root_), 1u);
}

TEST_F(OutputFiles, CommitReplacesAnExistingFile) {
  write_text(path("keep.txt"), "old content");
  auto file = open_output_file(path("keep.txt"));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->write("new", 3));
  EXPECT_EQ(file->commit(), OutputFile::CommitResult::committed);
  // The file object is still alive here, so the new content must be in place when commit returns,
  // not only once the object is destroyed.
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
  write_text(path("ro.txt"), "read only");
  fs::permissions(path("ro.txt"), fs::perms::owner_read);
  // A rename over the file would need write permission on the folder only, so the refusal has to
  // come from the file's own mode.
  EXPECT_EQ(open_output_file(path("ro.txt")), nullptr);
  EXPECT_EQ(read_file(path("ro.txt")), "read only");
}

// The date-times are compared in a fixed zone, so that the expected moments are plain constants.
class StampFileTime : public ScratchFolder {
 protected:
  // The old zone is copied into a string because setenv may invalidate the pointer that getenv
  // returned. tzset makes the C library take up the new zone.
  void SetUp() override {
    ScratchFolder::SetUp();
    const char* zone = std::getenv("TZ");
    saved_zone_ = zone != nullptr ? zone : "";
    had_zone_ = zone != nullptr;
    setenv("TZ", "UTC0", 1);
    tzset();
    write_text(path("f.txt"), "x");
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
  // Packs a date-time in the DOS layout: 2015-06-03 10:30:16 gives the date 35<<9 | 6<<5 | 3 =
  // 0x46C3 and the time 10<<11 | 30<<5 | 8 = 0x53C8, together 0x46C353C8. An odd second is rounded
  // down. The fields are not range-checked, which lets a test pack month 13 or hour 24.
  static std::uint32_t dos(int year, int month, int day, int hour, int minute, int second) {
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
  }

  std::string saved_zone_;
  // An unset TZ and an empty one can mean different zones to the C library, so TearDown must know
  // which to restore.
  bool had_zone_ = false;
};

TEST_F(StampFileTime, SetsTheLastWriteTimeToTheEntryDate) {
  stamp_file_time(path("f.txt"), dos(2015, 6, 3, 10, 30, 16));
  EXPECT_EQ(modified(), 1433327416);  // 2015-06-03T10:30:16Z
}

TEST_F(StampFileTime, LeavesTheTimeOfAnImpossibleDate) {
  const std::time_t before = modified();
  // Zero has month 0 and day 0. The last value holds a real day, 2021-06-15, with hour 31, minute
  // 63 and second 62, so the time half needs a check of its own. mktime alone would not refuse 30
  // February: it turns it into 2 March.
  for (const std::uint32_t impossible : {0u, dos(2021, 2, 30, 0, 0, 0), dos(2021, 13, 1, 0, 0, 0),
                                         dos(2021, 1, 1, 24, 0, 0), 0x52CF0000u | 0xFFFFu}) {
    stamp_file_time(path("f.txt"), impossible);
    EXPECT_EQ(modified(), before) << std::hex << impossible;
  }
}

}  // namespace
