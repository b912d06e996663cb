#include <gtest/gtest.h>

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
  bool extract(const std::string& password = "") const {
    ArchiveExtractor extractor(archive_, password);
    if (!extractor.open()) throw std::runtime_error("not opened");
    return extractor.extract_all(destination_);
  }
  std::string failure_of_extract(const std::string& password = "") const {
    try {
      extract(password);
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
    ArchiveExtractor extractor(path, "");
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

}  // namespace
