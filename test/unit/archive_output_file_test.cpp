#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "../fixtures/generated_text.h"
#include "archive/writing/entry_extraction.h"
#include "archive/writing/entry_names.h"
#include "archive/writing/output_file.h"
#include "archive/writing/output_folders.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using archive::OutputFile;

// The watch of the synchronous functions, which never asks to stop.
const archive::ExtractionWatch never_stops;

std::size_t entry_count(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  return names;
}

// Output files of one extraction into the scratch folder.
class OutputFiles : public ScratchFolder {
 protected:
  std::unique_ptr<OutputFile> open_at(const std::string& relative) {
    if (!folders_) folders_.emplace(root_);
    return archive::prepare_output_file(*folders_, archive::split_entry_name(relative)).file;
  }
  std::optional<archive::OutputFolders> folders_;
};

// An impossible MS-DOS date: the file keeps the times that writing gave it.
constexpr std::uint32_t no_date = 0;

// A process killed during an entry leaves its temporary file: the name must say what it is (docs/reference.md
// documents the pattern), and no file of that pattern that the extraction did not make is removed.
TEST_F(OutputFiles, TheTemporaryFileIsNamedForWhatItIsAndOnlyOursIsRemoved) {
  write_file(path(".~ax000000.tmp"), "someone else's");
  {
    auto file = open_at("out.bin");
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
  auto file = open_at("out.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->write("data", 4));
  EXPECT_EQ(file->commit(no_date, never_stops), OutputFile::CommitResult::committed);
  EXPECT_EQ(read_file(path("out.txt")), "data");
  EXPECT_EQ(entry_count(root_), 101u);
}

TEST_F(OutputFiles, CommittedFileHoldsItsBytesAndNothingElseRemains) {
  {
    auto file = open_at("out.bin");
    ASSERT_NE(file, nullptr);
    const std::string bytes("a\0b", 3);
    EXPECT_TRUE(file->write(bytes.data(), bytes.size()));
    EXPECT_EQ(file->commit(no_date, never_stops), OutputFile::CommitResult::committed);
  }
  EXPECT_EQ(read_file(path("out.bin")), std::string("a\0b", 3));
  EXPECT_EQ(entry_count(root_), 1u);
}

TEST_F(OutputFiles, UncommittedFileLeavesAnExistingFileIntact) {
  write_file(path("keep.txt"), "old content");
  {
    auto file = open_at("keep.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->write("garbage", 7));
  }
  EXPECT_EQ(read_file(path("keep.txt")), "old content");
  EXPECT_EQ(entry_count(root_), 1u);
}

TEST_F(OutputFiles, CommitReplacesAnExistingFile) {
  write_file(path("keep.txt"), "old content");
  auto file = open_at("keep.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->write("new", 3));
  EXPECT_EQ(file->commit(no_date, never_stops), OutputFile::CommitResult::committed);
  EXPECT_EQ(read_file(path("keep.txt")), "new");
}

TEST_F(OutputFiles, NoFileOpensAtAFolderOrInAMissingOne) {
  fs::create_directory(path("docs"));
  EXPECT_EQ(open_at("docs"), nullptr);
  EXPECT_EQ(open_at("docs/"), nullptr);
  EXPECT_EQ(entry_count(root_), 1u);
  EXPECT_TRUE(fs::is_empty(path("docs")));
}

TEST_F(OutputFiles, NoFileOpensOverAReadOnlyFile) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
  write_file(path("ro.txt"), "read only");
  fs::permissions(path("ro.txt"), fs::perms::owner_read);
  EXPECT_EQ(open_at("ro.txt"), nullptr);
  EXPECT_EQ(read_file(path("ro.txt")), "read only");
}

// The time is set on the handle that wrote the data, before the move: the placed file carries it, and a
// committed entry leaves nothing behind.
TEST_F(OutputFiles, CommitSetsTheEntryTimeOnThePlacedFile) {
  const char* zone = std::getenv("TZ");
  const std::string saved = zone != nullptr ? zone : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  auto file = open_at("dated.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->write("data", 4));
  // 10:30:16 on 3 June 2015.
  EXPECT_EQ(file->commit((((2015u - 1980) << 9 | 6 << 5 | 3) << 16) | (10 << 11 | 30 << 5 | 8), never_stops),
            OutputFile::CommitResult::committed);
  if (zone != nullptr) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  struct stat info {};
  ASSERT_EQ(stat(path("dated.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 1433327416);
  EXPECT_EQ(read_file(path("dated.txt")), "data");
  EXPECT_EQ(entry_count(root_), 1u);
}

// Writes are gathered before they reach the file: pieces of every size, around the gathering size too,
// arrive whole and in order.
TEST_F(OutputFiles, PiecesOfAnySizeArriveInOrder) {
  std::string expected;
  auto file = open_at("pieces.bin");
  ASSERT_NE(file, nullptr);
  std::uint32_t seed = 1;
  for (const std::size_t size : {1u, 8192u, 65535u, 1u, 65536u, 65537u, 0u, 3u, 200000u, 8192u, 8192u}) {
    const std::string piece = generated::bytes(size, seed++);
    EXPECT_TRUE(file->write(piece.data(), piece.size()));
    expected += piece;
  }
  EXPECT_EQ(file->commit(no_date, never_stops), OutputFile::CommitResult::committed);
  EXPECT_EQ(read_file(path("pieces.bin")), expected);
}

// The folders of one entry are kept open for the next ones of the extraction, unless told to look again.
TEST_F(OutputFiles, FoldersEnteredOnceAreKept) {
  archive::OutputFolders folders(root_ + "/dest");
  EXPECT_TRUE(folders.enter({"a", "b"}, false));
  EXPECT_FALSE(folders.remembered());
  EXPECT_TRUE(fs::is_directory(path("dest/a/b")));
  EXPECT_TRUE(folders.enter({"a", "c"}, false));
  EXPECT_TRUE(folders.remembered());
  EXPECT_EQ(folders.depth(), 2u);
  EXPECT_TRUE(folders.enter({"a", "c"}, true));
  EXPECT_FALSE(folders.remembered());
  // A file where a folder is needed stays as it was.
  write_file(path("dest/file"), "kept");
  EXPECT_FALSE(folders.enter({"file", "x"}, false));
  EXPECT_EQ(read_file(path("dest/file")), "kept");
}

// What the memory must not change: a folder removed between two entries (by another process) is made again,
// and the entry is written as it would be without the memory.
TEST_F(OutputFiles, AFolderRemovedSinceItWasMadeIsMadeAgain) {
  auto first = open_at("a/b/x.txt");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->write("1", 1));
  EXPECT_EQ(first->commit(no_date, never_stops), OutputFile::CommitResult::committed);
  first.reset();
  fs::remove_all(path("a"));
  auto second = open_at("a/b/y.txt");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->write("2", 1));
  EXPECT_EQ(second->commit(no_date, never_stops), OutputFile::CommitResult::committed);
  EXPECT_EQ(read_file(path("a/b/y.txt")), "2");
  second.reset();
  // A folder entry still ends at its folder, which is made, and opens no file.
  fs::remove_all(path("a"));
  EXPECT_EQ(open_at("a/b/"), nullptr);
  EXPECT_TRUE(fs::is_directory(path("a/b")));
}

// Another process swaps a folder of the extraction for a link to elsewhere between two entries: the next
// entries go into the folder that was opened, wherever it now is, or nowhere, never through the link.
TEST_F(OutputFiles, AFolderSwappedForALinkSendsNoEntryThroughIt) {
  fs::create_directories(path("outside"));
  auto commit = [this](const std::string& relative) {
    auto file = open_at(relative);
    if (!file) return false;
    return file->write("x", 1) && file->commit(no_date, never_stops) == OutputFile::CommitResult::committed;
  };
  ASSERT_TRUE(commit("dest/sub/a.txt"));
  fs::rename(path("dest/sub"), path("dest/moved"));
  fs::create_directory_symlink("../outside", path("dest/sub"));
  EXPECT_TRUE(commit("dest/sub/b.txt"));
  EXPECT_EQ(read_file(path("dest/moved/b.txt")), "x");
  // Looked at again, the folder is a link: the entries below it are passed over.
  EXPECT_EQ(open_at("dest/sub/"), nullptr);
  EXPECT_FALSE(commit("dest/sub/c.txt"));
  EXPECT_TRUE(fs::is_empty(path("outside")));
  EXPECT_TRUE(fs::is_symlink(path("dest/sub")));
}

// Links and hard links at an output path are replaced by the entry's file; what they point at stays.
TEST_F(OutputFiles, ALinkAtTheOutputPathIsReplacedNotWrittenThrough) {
  write_file(path("target.txt"), "outside");
  fs::create_symlink("target.txt", path("soft.txt"));
  fs::create_hard_link(path("target.txt"), path("hard.txt"));
  for (const char* name : {"soft.txt", "hard.txt"}) {
    auto file = open_at(name);
    ASSERT_NE(file, nullptr) << name;
    EXPECT_TRUE(file->write("new", 3));
    EXPECT_EQ(file->commit(no_date, never_stops), OutputFile::CommitResult::committed);
    EXPECT_FALSE(fs::is_symlink(path(name))) << name;
    EXPECT_EQ(read_file(path(name)), "new") << name;
  }
  EXPECT_EQ(read_file(path("target.txt")), "outside");
}

}  // namespace
