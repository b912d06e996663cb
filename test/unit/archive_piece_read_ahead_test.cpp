#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/buffered_file_access.h"
#include "archive/piece_read_ahead.h"
#include "platform/archive_file_access.h"
#include "scratch_folder.h"
#include "unzip.h"
#include "unzip_pieces.h"

namespace {

using archive::BufferedFileAccess;
using archive::PieceReadAhead;

namespace fs = std::filesystem;

constexpr char password[] = "read-ahead pw";

// Words and numbers from a small generator: text that deflates about 3 to 1, so the data is many pieces.
std::string big_text(std::size_t length) {
  static const char* const words[] = {"archive", "entry", "folder", "stream", "block", "window", "token", "value"};
  std::string text;
  std::uint32_t state = 7;
  while (text.size() < length) {
    state = state * 1103515245u + 12345u;
    text += std::string(words[state >> 29]) + " " + std::to_string((state >> 8) % 10000) + "\n";
  }
  text.resize(length);
  return text;
}

struct ArchiveCloser {
  void operator()(void* handle) const { unzClose(handle); }
};

// What a caller of minizip sees of one entry: the bytes, the code that ended the reading, the code of the close.
struct Transcript {
  std::string bytes;
  int last_read = 0;
  int closed = 0;
};

// Each case reads the entry of an archive made by Info-ZIP, once as minizip alone does and once through the
// read-ahead, and both readings must give the same transcript.
class PieceReadAheadTest : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    source_ = big_text(2 << 20);
    std::ofstream(path("big.txt"), std::ios::binary) << source_;
  }

  // Makes the archive with zip's options and returns where its entry's encrypted data starts, and its size.
  std::pair<std::uint64_t, std::uint64_t> make_archive(const std::string& options) {
    const std::string command = "cd '" + root_ + "' && zip -q -X " + options + " -P '" + password + "' made.zip big.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string bytes = read_file(path("made.zip"));
    const auto field = [&](std::size_t at) {
      return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    };
    const std::uint64_t start = 30 + field(26) + field(28);
    const std::size_t record = bytes.find("PK\x01\x02");
    const std::uint64_t size = field(record + 20) | static_cast<std::uint64_t>(field(record + 22)) << 16;
    EXPECT_GT(size, 16u * unzLargestPiece()) << "too few pieces to fill the slots";
    return {start, size};
  }

  void change_byte(std::uint64_t at) const {
    std::fstream file(path("made.zip"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(at));
    const char byte = static_cast<char>(file.get() ^ 0x20);
    file.seekp(static_cast<std::streamoff>(at));
    file.put(byte);
  }

  // Reads the entry of a fresh copy of the archive; a non-zero cut shortens the copy once the entry is open,
  // as a file cut while it is being read.
  Transcript read_entry(bool ahead, const std::string& entry_password, std::uint64_t cut = 0) const {
    fs::copy_file(path("made.zip"), path("read.zip"), fs::copy_options::overwrite_existing);
    zlib_filefunc64_def table{};
    platform::fill_archive_file_functions(table);
    BufferedFileAccess access(table);
    zlib_filefunc64_def buffered = access.table();
    const std::unique_ptr<void, ArchiveCloser> handle(unzOpen2_64(path("read.zip").c_str(), &buffered));
    Transcript transcript;
    if (!handle || unzGoToFirstFile(handle.get()) != UNZ_OK ||
        unzOpenCurrentFilePassword(handle.get(), entry_password.c_str()) != UNZ_OK) {
      ADD_FAILURE() << "the entry does not open";
      return transcript;
    }
    if (cut != 0) fs::resize_file(path("read.zip"), cut);
    {
      std::optional<PieceReadAhead> read_ahead;
      if (ahead) {
        read_ahead.emplace(handle.get());
        EXPECT_TRUE(read_ahead->is_running());
      }
      std::vector<char> buffer(8192);
      int count = 0;
      while ((count = unzReadCurrentFile(handle.get(), buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        transcript.bytes.append(buffer.data(), static_cast<std::size_t>(count));
      }
      transcript.last_read = count;
    }
    transcript.closed = unzCloseCurrentFile(handle.get());
    return transcript;
  }

  void expect_same_readings(const std::string& label, const std::string& entry_password, std::uint64_t cut,
                            int last_read, int closed) const {
    const Transcript serial = read_entry(false, entry_password, cut);
    const Transcript ahead = read_entry(true, entry_password, cut);
    EXPECT_EQ(serial.last_read, last_read) << label;
    EXPECT_EQ(serial.closed, closed) << label;
    EXPECT_EQ(ahead.last_read, serial.last_read) << label;
    EXPECT_EQ(ahead.closed, serial.closed) << label;
    EXPECT_EQ(ahead.bytes.size(), serial.bytes.size()) << label;
    EXPECT_TRUE(ahead.bytes == serial.bytes) << label;
    if (last_read == 0 && closed == UNZ_OK) EXPECT_TRUE(ahead.bytes == source_) << label;
  }

  std::string source_;
};

TEST_F(PieceReadAheadTest, GivesWhatMinizipReadsAloneForSoundAndDamagedEntries) {
  for (const std::string options : {"-9", "-0"}) {
    const auto [start, size] = make_archive(options);
    const bool stored = options == "-0";
    expect_same_readings(options + " sound", password, 0, 0, UNZ_OK);
    // Stored data has no inflation to notice a wrong key: the CRC at the close does.
    expect_same_readings(options + " wrong password", "wrong", 0, stored ? 0 : Z_DATA_ERROR,
                         stored ? UNZ_CRCERROR : UNZ_OK);
    expect_same_readings(options + " cut", password, start + size * 6 / 10, UNZ_ERRNO, UNZ_OK);
    change_byte(start + size * 9 / 10);
    expect_same_readings(options + " changed late", password, 0, stored ? 0 : Z_DATA_ERROR,
                         stored ? UNZ_CRCERROR : UNZ_OK);
  }
}

// A read-ahead that ends before the entry's end (a write that failed) may find its thread waiting for room:
// it must still stop and join, whichever the moment, and leave minizip to read the rest itself.
TEST_F(PieceReadAheadTest, EndsAtAnyPointAndLeavesTheRestToMinizip) {
  make_archive("-9");
  for (const int reads : {0, 1, 40}) {
    zlib_filefunc64_def table{};
    platform::fill_archive_file_functions(table);
    BufferedFileAccess access(table);
    zlib_filefunc64_def buffered = access.table();
    const std::unique_ptr<void, ArchiveCloser> handle(unzOpen2_64(path("made.zip").c_str(), &buffered));
    ASSERT_TRUE(handle);
    ASSERT_EQ(unzGoToFirstFile(handle.get()), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFilePassword(handle.get(), password), UNZ_OK);
    std::string bytes;
    std::vector<char> buffer(8192);
    const auto read_some = [&](int count) {
      for (int i = 0; i != count; ++i) {
        const int got = unzReadCurrentFile(handle.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got <= 0) return got;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
      }
      return 1;
    };
    {
      PieceReadAhead read_ahead(handle.get());
      ASSERT_TRUE(read_ahead.is_running());
      if (reads == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the slots fill up
      ASSERT_EQ(read_some(reads), 1);
    }
    EXPECT_EQ(read_some(-1), 0) << reads;
    EXPECT_TRUE(bytes == source_) << reads;
    EXPECT_EQ(unzCloseCurrentFile(handle.get()), UNZ_OK) << reads;
  }
}

}  // namespace
