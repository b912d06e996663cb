#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "../fixtures/generated_text.h"
#include "archive/archive_extractor.h"
#include "archive/archive_failure.h"
#include "scratch_folder.h"
#include "zip_recipe.h"

namespace {

using archive::ArchiveExtractor;
using archive::ArchiveFailure;
using archive::ExtractionSettings;

namespace fs = std::filesystem;

// A recipe of test/fixtures/zip-recipe.py: the entries of a new archive, then the changes to its bytes.
std::string recipe(const std::string& entries, const std::string& changes = "[]") {
  return R"({"entries": )" + entries + R"(, "changes": )" + changes + "}";
}
constexpr char three_entries[] =
    R"([{"name": "one.txt", "text": "1"}, {"name": "two.txt", "text": "2"}, {"name": "three.txt", "text": "3"}])";

// Each test makes its archive with Info-ZIP or from a recipe (test/fixtures/zip-recipe.py, Python's zipfile and
// named byte-level changes), extracts it and looks at the files.
class ArchiveExtractorTest : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    archive_ = path("test.zip");
    destination_ = path("out");
  }

  void make_from_recipe(const std::string& recipe) const { zip_recipe::apply(archive_, recipe); }
  void run(const std::string& command) const {
    ASSERT_EQ(std::system(("cd '" + root_ + "' && " + command + " >/dev/null").c_str()), 0) << command;
  }
  void write_text(const std::string& relative, const std::string& text) const {
    const fs::path file = fs::path(root_) / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string read_output(const std::string& relative) const {
    EXPECT_TRUE(fs::is_regular_file(destination_ + "/" + relative)) << relative;
    return read_file(destination_ + "/" + relative);
  }
  std::size_t output_count() const {
    if (!fs::exists(destination_)) return 0;
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(destination_); it != fs::recursive_directory_iterator(); ++it) {
      ++count;
    }
    return count;
  }
  bool extract(const std::string& password = "", ExtractionSettings settings = {}) const {
    ArchiveExtractor extractor(archive_, common::SecretText(password), settings);
    if (!extractor.open()) throw std::runtime_error("not opened");
    return extractor.extract_all(destination_);
  }
  std::string failure_of_extract(const std::string& password = "", ExtractionSettings settings = {}) const {
    try {
      extract(password, settings);
    } catch (const std::exception& failure) {
      expect_entry_as_data(failure);
      return failure.what();
    }
    return "no failure";
  }
  // An entry's failure carries the name its message shows, as data, on whichever thread it was raised; no
  // other failure carries one.
  static void expect_entry_as_data(const std::exception& failure) {
    const std::string message = failure.what();
    const auto* about_archive = dynamic_cast<const ArchiveFailure*>(&failure);
    if (about_archive == nullptr) return;  // the test's own "not opened"
    const std::string* entry = about_archive->entry();
    if (message.find("internal file '") == std::string::npos) {
      EXPECT_EQ(entry, nullptr) << message;
    } else {
      ASSERT_NE(entry, nullptr) << message;
      EXPECT_NE(message.find("internal file '" + *entry + "' in zip"), std::string::npos) << message;
    }
  }

  std::string archive_;
  std::string destination_;
};

TEST_F(ArchiveExtractorTest, AnArchiveWithNoEntriesExtractsNothing) {
  make_from_recipe(R"({"entries": []})");
  ASSERT_EQ(fs::file_size(archive_), 22u);
  EXPECT_TRUE(extract("pw"));
  EXPECT_FALSE(fs::exists(destination_));
}

TEST_F(ArchiveExtractorTest, MissingOrForeignFilesDoNotOpen) {
  write_text("plain.txt", "not a zip archive at all");
  for (const std::string path : {root_ + "/missing.zip", root_ + "/plain.txt", root_}) {
    ArchiveExtractor extractor(path, common::SecretText());
    EXPECT_FALSE(extractor.open()) << path;
  }
}

TEST_F(ArchiveExtractorTest, PasswordGoesOnlyToEncryptedEntries) {
  write_text("secret.txt", "encrypted text\n");
  write_text("plain/open.txt", "plain text\n");
  run("zip -q -P 'p\xC3\xA4ss' test.zip secret.txt && zip -q -r test.zip plain");
  EXPECT_TRUE(extract("p\xC3\xA4ss"));
  EXPECT_EQ(read_output("secret.txt"), "encrypted text\n");
  EXPECT_EQ(read_output("plain/open.txt"), "plain text\n");
}

// The file holds the first record's data and, as when every record was written in turn, the last one's time.
TEST_F(ArchiveExtractorTest, OfTwoEqualNamesTheFirstIsWritten) {
  make_from_recipe(R"({"entries": [{"name": "a.txt", "text": "first", "date": [2001, 2, 3, 4, 5, 6]},
                                    {"name": "a.txt", "text": "second", "date": [2011, 12, 13, 14, 15, 16]},
                                    {"name": "b.txt", "text": "b"}]})");
  EXPECT_TRUE(extract());
  EXPECT_EQ(read_output("a.txt"), "first");
  EXPECT_EQ(read_output("b.txt"), "b");
  std::tm second{};
  second.tm_year = 2011 - 1900, second.tm_mon = 11, second.tm_mday = 13;
  second.tm_hour = 14, second.tm_min = 15, second.tm_sec = 16, second.tm_isdst = -1;
  struct stat info {};
  ASSERT_EQ(stat((destination_ + "/a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, std::mktime(&second));
}

// A record of an empty name names no file, and Info-ZIP's unzip goes on past it: so does the listing, on one
// thread as on several.
TEST_F(ArchiveExtractorTest, AnEmptyNameIsPassedOverAndTheListingGoesOn) {
  make_from_recipe(R"({"entries": [{"name": "before.txt", "text": "b"}, {"name": "", "text": "e"},
                                    {"name": "after.txt", "text": "a"}]})");
  for (const unsigned threads : {1u, 3u}) {
    fs::remove_all(destination_);
    ExtractionSettings settings;
    settings.threads = threads;
    EXPECT_TRUE(extract("", settings)) << threads;
    EXPECT_EQ(read_output("before.txt"), "b") << threads;
    EXPECT_EQ(read_output("after.txt"), "a") << threads;
    EXPECT_EQ(output_count(), 2u) << threads;
  }
}

TEST_F(ArchiveExtractorTest, NamesOf256BytesArePassedOver) {
  const std::string folder(200, 'd');
  const std::string name255 = folder + "/" + std::string(54, 'f');
  const std::string name256 = folder + "/" + std::string(55, 'g');
  ASSERT_EQ(name255.size(), 255u);
  make_from_recipe(R"({"entries": [{"name": ")" + name255 + R"(", "text": "255"}, {"name": ")" + name256 +
                   R"(", "text": "256"}, {"name": "x.txt", "text": "x"}]})");
  EXPECT_TRUE(extract());
  EXPECT_EQ(read_output(name255), "255");
  EXPECT_EQ(read_output("x.txt"), "x");
  EXPECT_FALSE(fs::exists(destination_ + "/" + name256));
}

TEST_F(ArchiveExtractorTest, UnsupportedMethodFailsAtOpeningAndLeavesNoFile) {
  make_from_recipe(R"({"entries": [{"name": "a.txt", "text": "stored", "method": "stored"},
                                    {"name": "b.txt", "text": "bzip2 data", "method": "bzip2"},
                                    {"name": "c.txt", "text": "c"}]})");
  EXPECT_EQ(failure_of_extract(), "Error 4294967193 opening internal file 'b.txt' in zip");
  EXPECT_EQ(read_output("a.txt"), "stored");
  EXPECT_EQ(output_count(), 1u);
}

// With the read-ahead from the first byte on, small entries take the way of big ones: what is written and how a
// damaged entry fails are as when every entry is read on the calling thread.
TEST_F(ArchiveExtractorTest, ReadingEveryEncryptedEntryAheadChangesNothing) {
  const ExtractionSettings ahead{0};
  // Letters of four bits each: more than one piece of 16 KiB, stored or deflated.
  const std::string pieces = generated::bytes(60000, 1, 'a', 16);
  write_text("pieces.txt", pieces);
  write_text("small.txt", "small\n");
  write_text("empty.txt", "");
  for (const std::string options : {"-0", "-9"}) {
    fs::remove(archive_);
    fs::remove_all(destination_);
    run("zip -q -X " + options + " -P secret test.zip pieces.txt small.txt empty.txt");
    EXPECT_TRUE(extract("secret", ahead)) << options;
    EXPECT_TRUE(read_output("pieces.txt") == pieces) << options;
    EXPECT_EQ(read_output("small.txt"), "small\n") << options;
    EXPECT_EQ(read_output("empty.txt"), "") << options;
    EXPECT_EQ(output_count(), 3u) << options;

    // A byte changed late in the first entry's data.
    make_from_recipe(R"({"changes": [{"change": "flip", "at": {"record": 0, "data": "9/10"}, "mask": 32}]})");
    fs::remove_all(destination_);
    const std::string serial_failure = failure_of_extract("secret");
    EXPECT_NE(serial_failure, "no failure") << options;
    EXPECT_EQ(failure_of_extract("secret", ahead), serial_failure) << options;
    EXPECT_EQ(output_count(), 0u) << options;
  }
}

TEST_F(ArchiveExtractorTest, DataEndingBeforeItsDeclaredSizeFailsTheCheck) {
  // The declared size grows by 10 in both headers; the deflate stream still ends at the true size.
  make_from_recipe(R"({"entries": [{"name": "s.txt", "text": "short data ", "repeat": 20, "method": "deflated"}],
                       "changes": [{"change": "grow", "record": 0, "size": "uncompressed", "by": 10}]})");
  EXPECT_EQ(failure_of_extract(), "Error -105 openinginternal file 's.txt' in zip");
  EXPECT_EQ(output_count(), 0u);
}

TEST_F(ArchiveExtractorTest, WrongPasswordFailsAndKeepsTheExistingFile) {
  write_text("stored.txt", "stored secret\n");
  write_text("deflated.txt", std::string(4000, 'z'));
  for (const std::string options : {"-0", "-9"}) {
    const std::string name = options == "-0" ? "stored.txt" : "deflated.txt";
    fs::remove(archive_);
    run("zip -q " + options + " -P secret test.zip " + name);
    fs::create_directories(destination_);
    std::ofstream(destination_ + "/" + name) << "existing";
    const std::string failure = failure_of_extract("wrong");
    EXPECT_NE(failure, "no failure") << name;
    EXPECT_NE(failure.find("internal file '" + name + "' in zip"), std::string::npos) << failure;
    EXPECT_EQ(read_output(name), "existing");
    EXPECT_EQ(output_count(), 1u) << name;
    fs::remove_all(destination_);
  }
}

TEST_F(ArchiveExtractorTest, AnUnreadableDirectoryRecordIsAFailure) {
  // The second record's signature broken.
  make_from_recipe(recipe(three_entries, R"([{"change": "set", "at": {"record": 1, "central": 3}, "byte": 9}])"));
  EXPECT_EQ(failure_of_extract(), "Error, couln't get the current entry info");
  EXPECT_EQ(output_count(), 0u);
}

TEST_F(ArchiveExtractorTest, UnsafeNamesAreWrittenNowhere) {
  make_from_recipe(R"({"entries": [{"name": "../up.txt", "text": "evil"}, {"name": "a/../../up2.txt", "text": "evil"},
                                    {"name": "/abs.txt", "text": "evil"}, {"name": "a\\..\\..\\up3.txt", "text": "evil"},
                                    {"name": "c:drive.txt", "text": "evil"}, {"name": "good.txt", "text": "good"}]})");
  EXPECT_TRUE(extract());
  EXPECT_EQ(read_output("good.txt"), "good");
  EXPECT_EQ(output_count(), 1u);
  std::size_t outside = 0;
  for (const auto& item : fs::directory_iterator(root_)) outside += item.path().filename() != "test.zip" &&
                                                                      item.path().filename() != "out";
  EXPECT_EQ(outside, 0u);
  EXPECT_FALSE(fs::exists("/abs.txt"));
}

// The end record's entry count wraps at 65536 without zip64; the directory's size says where it ends.
TEST_F(ArchiveExtractorTest, EveryRecordOfTheDirectoryIsListedWhateverTheEndRecordCounts) {
  make_from_recipe(R"({"entries": [{"name": "f/{i:05d}", "count": 65539}],
                       "changes": [{"change": "plain end record"}]})");
  EXPECT_TRUE(extract());
  EXPECT_EQ(output_count(), 65539u + 1u);
  EXPECT_EQ(read_output("f/65538"), "");
}

TEST_F(ArchiveExtractorTest, AWrongCountInTheEndRecordLosesNoEntry) {
  for (const int change : {-1, +1, -3}) {
    fs::remove_all(destination_);
    make_from_recipe(recipe(three_entries, R"([{"change": "count", "to": )" + std::to_string(3 + change) + "}]"));
    EXPECT_TRUE(extract()) << change;
    EXPECT_EQ(read_output("three.txt"), "3") << change;
    EXPECT_EQ(output_count(), 3u) << change;
  }
}

// minizip reads missing bytes as zeros, so a cut end record used to open as an archive of no entries.
TEST_F(ArchiveExtractorTest, AnArchiveCutInsideItsEndRecordDoesNotOpen) {
  make_from_recipe(R"({"entries": [{"name": "a.txt", "text": "hello"}]})");
  const std::uintmax_t end_record = zip_recipe::layout(archive_)["end"].asUInt64();
  const std::string whole_copy = path("whole.zip");
  fs::copy_file(archive_, whole_copy);
  for (std::uintmax_t kept = 0; kept < 22; ++kept) {
    fs::copy_file(whole_copy, archive_, fs::copy_options::overwrite_existing);
    fs::resize_file(archive_, end_record + kept);
    ArchiveExtractor extractor(archive_, common::SecretText());
    EXPECT_FALSE(extractor.open()) << kept << " of the end record's 22 bytes";
  }
  fs::copy_file(whole_copy, archive_, fs::copy_options::overwrite_existing);
  EXPECT_TRUE(extract());
  EXPECT_EQ(read_output("a.txt"), "hello");
}

// Many records pointing at one entry's data turn a small archive into an endless output. Such an archive
// is refused, naming the entry, before anything is written. The changed records agree with the local
// headers they point at (b.txt and c.txt hold the same bytes), as minizip would otherwise refuse them.
TEST_F(ArchiveExtractorTest, EntriesThatShareBytesAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    const char* changes;
    const char* failure;
  };
  const Case cases[] = {
      {"two records pointing at one local header", R"([{"change": "point", "record": 2, "to": 1}])",
       "Error overlapping internal file 'c.txt' in zip"},
      {"data that reaches into the central directory",
       R"([{"change": "grow", "record": 2, "size": "compressed", "by": 60}])",
       "Error overlapping internal file 'c.txt' in zip"},
      {"a record that its local header does not match, pointing at another entry's",
       R"([{"change": "point", "record": 2, "to": 1}, {"change": "method", "record": 2, "method": 8}])",
       "Error overlapping internal file 'c.txt' in zip"},
      {"data that reaches into the next entry", R"([{"change": "grow", "record": 1, "size": "compressed", "by": 1}])",
       "Error overlapping internal file 'c.txt' in zip"},
  };
  // The headers read on threads of their own, one for each entry, as well.
  ExtractionSettings on_threads;
  on_threads.threads = 3;
  on_threads.headers_per_reader = 1;
  for (const Case& c : cases) {
    make_from_recipe(recipe(R"([{"name": "a.txt", "text": "first"}, {"name": "b.txt", "text": "b", "repeat": 40},
                                {"name": "c.txt", "text": "b", "repeat": 40}])",
                            c.changes));
    for (const ExtractionSettings& settings : {ExtractionSettings{}, on_threads}) {
      fs::remove_all(destination_);
      EXPECT_EQ(failure_of_extract("", settings), c.failure) << c.what << ", threads " << settings.threads;
      EXPECT_FALSE(fs::exists(destination_)) << c.what;
    }
  }
}

// Records that repeat one name all find its first entry: the file is written once, not once a record, so
// many records on one big entry cost what the entry costs (the bytes this process writes tell).
TEST_F(ArchiveExtractorTest, ManyRecordsOfOneNameAreWrittenOnce) {
  make_from_recipe(R"({"entries": [{"name": "big.bin", "text": "0123456789abcdef", "repeat": 262144}],
                       "changes": [{"change": "repeat directory", "times": 41}]})");
  const auto written_bytes = [] {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
      if (key == "wchar:") return value;
    }
    return std::uint64_t{0};
  };
  const std::uint64_t before = written_bytes();
  EXPECT_TRUE(extract());
  EXPECT_LT(written_bytes() - before, 2u << 22);
  EXPECT_EQ(read_output("big.bin").size(), 1u << 22);
  EXPECT_EQ(output_count(), 1u);
}

}  // namespace

// What a watch hears: every record ends once, written or passed over with its reason, and a stop asked for
// between two pieces of data leaves the entries before whole and nothing of the entry in hand.
class RecordingWatch : public archive::ExtractionWatch {
 public:
  void started(std::size_t records, std::uint64_t bytes) override {
    records_ = records;
    bytes_ = bytes;
  }
  void copied(std::uint64_t) override { ++pieces_; }
  void written(std::size_t record, const std::string&, std::uint64_t) override { ends_.push_back(std::to_string(record) + " written"); }
  void passed_over(std::size_t record, const std::string& name, archive::PassOverReason reason,
                   std::uint64_t) override {
    ends_.push_back(std::to_string(record) + " " + name + ": " + archive::describe(reason));
  }
  bool should_stop() const override { return stop_after_pieces_ >= 0 && pieces_ >= stop_after_pieces_; }

  std::size_t records_ = 0;
  std::uint64_t bytes_ = 0;
  int pieces_ = 0;
  int stop_after_pieces_ = -1;
  std::vector<std::string> ends_;
};

TEST_F(ArchiveExtractorTest, TheWatchHearsOfEveryRecordOnce) {
  make_from_recipe(R"({"entries": [{"name": "a.txt", "text": "first"}, {"name": "../up.txt", "text": "evil"},
                                    {"name": "", "text": "no name"},
                                    {"name": "a.txt", "text": "second"}, {"name": "d/", "text": ""},
                                    {"name": "ro.txt", "text": "new"}, {"name": "d", "text": "file over folder"},
                                    {"name": "f/x.txt", "text": "x"}]})");
  write_text("out/ro.txt", "kept");
  fs::permissions(destination_ + "/ro.txt", fs::perms::owner_read);
  write_text("out/f", "a file where a folder goes");
  RecordingWatch watch;
  ArchiveExtractor extractor(archive_, common::SecretText());
  ASSERT_TRUE(extractor.open());
  EXPECT_TRUE(extractor.extract_all(destination_, watch));
  EXPECT_EQ(watch.records_, 8u);
  EXPECT_EQ(watch.bytes_, std::uint64_t{5 + 0 + 3 + 16 + 1});
  const bool root = geteuid() == 0;  // a superuser writes over a read-only file
  const std::vector<std::string> expected = {
      "1 ../up.txt: name leaves the destination", "2 : name leaves the destination",
      "3 a.txt: same name as an earlier entry", "0 written", "4 written",
      root ? "5 written" : "5 ro.txt: existing read-only file", "6 d: name is a folder",
      "7 f/x.txt: folder cannot be made"};
  EXPECT_EQ(watch.ends_, expected);
}

TEST_F(ArchiveExtractorTest, AStopBetweenPiecesLeavesNothingOfTheEntryInHand) {
  const std::string pieces = generated::bytes(60000, 3);
  write_text("first.txt", "first\n");
  write_text("pieces.bin", pieces);
  run("zip -q -X -0 test.zip first.txt pieces.bin");
  RecordingWatch watch;
  watch.stop_after_pieces_ = 2;  // the first entry's one piece, then one of the second's
  ArchiveExtractor extractor(archive_, common::SecretText());
  ASSERT_TRUE(extractor.open());
  EXPECT_THROW(extractor.extract_all(destination_, watch), archive::ExtractionStopped);
  EXPECT_EQ(read_output("first.txt"), "first\n");
  EXPECT_EQ(output_count(), 1u);
  EXPECT_EQ(watch.ends_, std::vector<std::string>{"0 written"});
}
