#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "archive/archive_extractor.h"
#include "scratch_folder.h"

namespace {

using archive::ArchiveExtractor;
using archive::ExtractionSettings;

namespace fs = std::filesystem;

// Each test makes its archive with Python's zipfile or Info-ZIP, extracts it and looks at the files.
class ArchiveExtractorTest : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    archive_ = path("test.zip");
    destination_ = path("out");
  }

  // Runs a Python script with `z` bound to a zipfile.ZipFile open for writing at the archive path, and
  // then `after(path)` if the script defines it (for byte-level changes).
  void make_with_python(const std::string& body) const {
    const std::string script_path = root_ + "/make.py";
    std::ofstream(script_path) << "import sys, zipfile, struct\n"
                               << "path = sys.argv[1]\n"
                               << "with zipfile.ZipFile(path, 'w') as z:\n"
                               << "    pass\n"
                               << body << "\n";
    ASSERT_EQ(std::system(("python3 '" + script_path + "' '" + archive_ + "'").c_str()), 0) << body;
  }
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
      return failure.what();
    }
    return "no failure";
  }

  std::string archive_;
  std::string destination_;
};

TEST_F(ArchiveExtractorTest, AnArchiveWithNoEntriesExtractsNothing) {
  make_with_python("");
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

TEST_F(ArchiveExtractorTest, OfTwoEqualNamesTheFirstIsWritten) {
  make_with_python(
      "import warnings\nwarnings.simplefilter('ignore')\n"
      "with zipfile.ZipFile(path, 'w') as z:\n"
      "    z.writestr('a.txt', 'first')\n    z.writestr('a.txt', 'second')\n    z.writestr('b.txt', 'b')");
  EXPECT_TRUE(extract());
  EXPECT_EQ(read_output("a.txt"), "first");
  EXPECT_EQ(read_output("b.txt"), "b");
}

TEST_F(ArchiveExtractorTest, AnEmptyNameEndsTheListing) {
  make_with_python(
      "with zipfile.ZipFile(path, 'w') as z:\n"
      "    z.writestr('before.txt', 'b')\n    z.writestr(zipfile.ZipInfo(''), 'e')\n"
      "    z.writestr('after.txt', 'a')");
  EXPECT_TRUE(extract());
  EXPECT_EQ(read_output("before.txt"), "b");
  EXPECT_EQ(output_count(), 1u);
}

TEST_F(ArchiveExtractorTest, NamesOf256BytesArePassedOver) {
  const std::string folder(200, 'd');
  const std::string name255 = folder + "/" + std::string(54, 'f');
  const std::string name256 = folder + "/" + std::string(55, 'g');
  ASSERT_EQ(name255.size(), 255u);
  make_with_python("with zipfile.ZipFile(path, 'w') as z:\n    z.writestr('" + name255 + "', '255')\n" +
                   "    z.writestr('" + name256 + "', '256')\n    z.writestr('x.txt', 'x')");
  EXPECT_TRUE(extract());
  EXPECT_EQ(read_output(name255), "255");
  EXPECT_EQ(read_output("x.txt"), "x");
  EXPECT_FALSE(fs::exists(destination_ + "/" + name256));
}

TEST_F(ArchiveExtractorTest, UnsupportedMethodFailsAtOpeningAndLeavesNoFile) {
  make_with_python(
      "with zipfile.ZipFile(path, 'w') as z:\n"
      "    z.writestr('a.txt', 'stored', zipfile.ZIP_STORED)\n"
      "    z.writestr('b.txt', 'bzip2 data', zipfile.ZIP_BZIP2)\n    z.writestr('c.txt', 'c')");
  EXPECT_EQ(failure_of_extract(), "Error 4294967193 opening internal file 'b.txt' in zip");
  EXPECT_EQ(read_output("a.txt"), "stored");
  EXPECT_EQ(output_count(), 1u);
}

// With the read-ahead from the first byte on, small entries take the way of big ones: what is written and how a
// damaged entry fails are as when every entry is read on the calling thread.
TEST_F(ArchiveExtractorTest, ReadingEveryEncryptedEntryAheadChangesNothing) {
  const ExtractionSettings ahead{0};
  std::string pieces;  // letters of four bits each: more than one piece of 16 KiB, stored or deflated
  for (std::uint32_t state = 1; pieces.size() < 60000;) {
    state = state * 1103515245u + 12345u;
    pieces += static_cast<char>('a' + (state >> 28));
  }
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

    // A byte changed late in the first entry's data, which its directory record tells the size of.
    std::string bytes = read_file(archive_);
    const auto field = [&](std::size_t at) -> std::size_t {
      return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    };
    const std::size_t record = bytes.find("PK\x01\x02");
    bytes[30 + field(26) + field(28) + (field(record + 20) | field(record + 22) << 16) * 9 / 10] ^= 0x20;
    std::ofstream(archive_, std::ios::binary) << bytes;
    fs::remove_all(destination_);
    const std::string serial_failure = failure_of_extract("secret");
    EXPECT_NE(serial_failure, "no failure") << options;
    EXPECT_EQ(failure_of_extract("secret", ahead), serial_failure) << options;
    EXPECT_EQ(output_count(), 0u) << options;
  }
}

TEST_F(ArchiveExtractorTest, DataEndingBeforeItsDeclaredSizeFailsTheCheck) {
  // The declared size grows by 10 in both headers; the deflate stream still ends at the true size.
  make_with_python(
      "with zipfile.ZipFile(path, 'w') as z:\n    z.writestr('s.txt', 'short data ' * 20, zipfile.ZIP_DEFLATED)\n"
      "data = bytearray(open(path, 'rb').read())\n"
      "for at in (22, data.find(b'PK\\x01\\x02') + 24):\n"
      "    struct.pack_into('<I', data, at, struct.unpack_from('<I', data, at)[0] + 10)\n"
      "open(path, 'wb').write(data)");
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
  make_with_python(
      "with zipfile.ZipFile(path, 'w') as z:\n"
      "    z.writestr('one.txt', '1')\n    z.writestr('two.txt', '2')\n    z.writestr('three.txt', '3')\n"
      "data = bytearray(open(path, 'rb').read())\n"
      "second = data.find(b'PK\\x01\\x02', data.find(b'PK\\x01\\x02') + 4)\n"
      "data[second + 3] = 9\n"
      "open(path, 'wb').write(data)");
  EXPECT_EQ(failure_of_extract(), "Error, couln't get the current entry info");
  EXPECT_EQ(output_count(), 0u);
}

TEST_F(ArchiveExtractorTest, UnsafeNamesAreWrittenNowhere) {
  make_with_python(
      "with zipfile.ZipFile(path, 'w') as z:\n"
      "    for name in ['../up.txt', 'a/../../up2.txt', '/abs.txt', 'a\\\\..\\\\..\\\\up3.txt', 'c:drive.txt']:\n"
      "        z.writestr(zipfile.ZipInfo(name), 'evil')\n"
      "    z.writestr('good.txt', 'good')");
  EXPECT_TRUE(extract());
  EXPECT_EQ(read_output("good.txt"), "good");
  EXPECT_EQ(output_count(), 1u);
  std::size_t outside = 0;
  for (const auto& item : fs::directory_iterator(root_)) outside += item.path().filename() != "test.zip" &&
                                                                      item.path().filename() != "make.py" &&
                                                                      item.path().filename() != "out";
  EXPECT_EQ(outside, 0u);
  EXPECT_FALSE(fs::exists("/abs.txt"));
}

// The end record's entry count wraps at 65536 without zip64; the directory's size says where it ends.
TEST_F(ArchiveExtractorTest, EveryRecordOfTheDirectoryIsListedWhateverTheEndRecordCounts) {
  make_with_python(
      "n = 65539\n"
      "with zipfile.ZipFile(path, 'w') as z:\n"
      "    for i in range(n): z.writestr('f/%05d' % i, '')\n"
      "data = bytearray(open(path, 'rb').read())\n"
      "start, zip64_end = data.find(b'PK\\x01\\x02'), data.rfind(b'PK\\x06\\x06')\n"
      "data[zip64_end:] = struct.pack('<4s4H2LH', b'PK\\x05\\x06', 0, 0, n & 0xFFFF, n & 0xFFFF,\n"
      "                               zip64_end - start, start, 0)\n"
      "open(path, 'wb').write(data)");
  EXPECT_TRUE(extract());
  EXPECT_EQ(output_count(), 65539u + 1u);
  EXPECT_EQ(read_output("f/65538"), "");
}

TEST_F(ArchiveExtractorTest, AWrongCountInTheEndRecordLosesNoEntry) {
  for (const int change : {-1, +1, -3}) {
    fs::remove_all(destination_);
    make_with_python(
        "with zipfile.ZipFile(path, 'w') as z:\n"
        "    z.writestr('one.txt', '1')\n    z.writestr('two.txt', '2')\n    z.writestr('three.txt', '3')\n"
        "data = bytearray(open(path, 'rb').read())\n"
        "end = data.rfind(b'PK\\x05\\x06')\n"
        "struct.pack_into('<HH', data, end + 8, 3 + (" + std::to_string(change) + "), 3 + (" +
        std::to_string(change) + "))\n"
        "open(path, 'wb').write(data)");
    EXPECT_TRUE(extract()) << change;
    EXPECT_EQ(read_output("three.txt"), "3") << change;
    EXPECT_EQ(output_count(), 3u) << change;
  }
}

// minizip reads missing bytes as zeros, so a cut end record used to open as an archive of no entries.
TEST_F(ArchiveExtractorTest, AnArchiveCutInsideItsEndRecordDoesNotOpen) {
  make_with_python("with zipfile.ZipFile(path, 'w') as z:\n    z.writestr('a.txt', 'hello')");
  const std::uintmax_t whole = fs::file_size(archive_);
  const std::string whole_copy = path("whole.zip");
  fs::copy_file(archive_, whole_copy);
  for (std::uintmax_t length = whole - 22; length < whole; ++length) {
    fs::copy_file(whole_copy, archive_, fs::copy_options::overwrite_existing);
    fs::resize_file(archive_, length);
    ArchiveExtractor extractor(archive_, common::SecretText());
    EXPECT_FALSE(extractor.open()) << length << " of " << whole << " bytes";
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
    const char* change;
    const char* failure;
  };
  const Case cases[] = {
      {"two records pointing at one local header",
       "struct.pack_into('<I', data, records[2] + 42, struct.unpack_from('<I', data, records[1] + 42)[0])",
       "Error overlapping internal file 'c.txt' in zip"},
      {"data that reaches into the central directory",
       "for at in (records[2] + 20, struct.unpack_from('<I', data, records[2] + 42)[0] + 18):\n"
       "    struct.pack_into('<I', data, at, struct.unpack_from('<I', data, at)[0] + 60)",
       "Error overlapping internal file 'c.txt' in zip"},
      {"a record that its local header does not match, pointing at another entry's",
       "struct.pack_into('<I', data, records[2] + 42, struct.unpack_from('<I', data, records[1] + 42)[0])\n"
       "struct.pack_into('<H', data, records[2] + 10, 8)",
       "Error overlapping internal file 'c.txt' in zip"},
      {"data that reaches into the next entry",
       "for at in (records[1] + 20, struct.unpack_from('<I', data, records[1] + 42)[0] + 18):\n"
       "    struct.pack_into('<I', data, at, struct.unpack_from('<I', data, at)[0] + 1)",
       "Error overlapping internal file 'c.txt' in zip"},
  };
  for (const Case& c : cases) {
    fs::remove_all(destination_);
    make_with_python(std::string("with zipfile.ZipFile(path, 'w') as z:\n") +
                     "    z.writestr('a.txt', 'first')\n    z.writestr('b.txt', 'b' * 40)\n"
                     "    z.writestr('c.txt', 'b' * 40)\n"
                     "data = bytearray(open(path, 'rb').read())\n"
                     "records, at = [], data.find(b'PK\\x01\\x02')\n"
                     "while at >= 0: records.append(at); at = data.find(b'PK\\x01\\x02', at + 4)\n" +
                     c.change + "\nopen(path, 'wb').write(data)");
    EXPECT_EQ(failure_of_extract(), c.failure) << c.what;
    EXPECT_FALSE(fs::exists(destination_)) << c.what;
  }
}

// Records that repeat one name all find its first entry: the file is written once, not once a record, so
// many records on one big entry cost what the entry costs (the bytes this process writes tell).
TEST_F(ArchiveExtractorTest, ManyRecordsOfOneNameAreWrittenOnce) {
  make_with_python(
      "import os\n"
      "with zipfile.ZipFile(path, 'w') as z:\n    z.writestr('big.bin', os.urandom(1 << 22))\n"
      "data = bytearray(open(path, 'rb').read())\n"
      "end = data.rfind(b'PK\\x05\\x06')\n"
      "start = struct.unpack_from('<I', data, end + 16)[0]\n"
      "copies = data[:start] + data[start:end] * 41 + data[end:]\n"
      "struct.pack_into('<HHI', copies, start + (end - start) * 41 + 8, 41, 41, (end - start) * 41)\n"
      "open(path, 'wb').write(copies)");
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
