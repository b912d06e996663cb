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

#include "../fixtures/generated_text.h"
#include "archive/reading/buffered_file_access.h"
#include "archive/reading/piece_read_ahead.h"
#include "platform/archive_file_access.h"
#include "scratch_folder.h"
#include "unzip.h"
#include "unzip_pieces.h"
#include "zip_recipe.h"

namespace {

using archive::BufferedFileAccess;
using archive::PieceReadAhead;

namespace fs = std::filesystem;

constexpr char password[] = "read-ahead pw";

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
    source_ = generated::word_text(2 << 20);  // many pieces of data, stored or deflated
    std::ofstream(path("big.txt"), std::ios::binary) << source_;
  }

  // Makes the archive with zip's options and returns where its entry's encrypted data starts, and its size.
  std::pair<std::uint64_t, std::uint64_t> make_archive(const std::string& options) {
    const std::string command = "cd '" + root_ + "' && zip -q -X " + options + " -P '" + password + "' made.zip big.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const Json::Value entry = zip_recipe::layout(path("made.zip"))["records"][0];
    const std::uint64_t size = entry["compressed"].asUInt64();
    EXPECT_GT(size, 16u * unzLargestPiece()) << "too few pieces to fill the slots";
    return {entry["data"].asUInt64(), size};
  }

  // Reads the entry of a fresh copy of the archive; a non-zero cut shortens the copy once the entry is open,
  // as a file cut while it is being read.
  Transcript read_entry(bool ahead, const std::string& entry_password, std::uint64_t cut = 0) const {
    fs::copy_file(path("made.zip"), path("read.zip"), fs::copy_options::overwrite_existing);
    const platform::ArchiveFile file(path("read.zip"));
    BufferedFileAccess access(file.table());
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

  // Returns the serial reading, once the reading ahead has given the same.
  Transcript expect_same_readings(const std::string& label, const std::string& entry_password,
                                  std::uint64_t cut = 0) const {
    const Transcript serial = read_entry(false, entry_password, cut);
    const Transcript ahead = read_entry(true, entry_password, cut);
    EXPECT_EQ(ahead.last_read, serial.last_read) << label;
    EXPECT_EQ(ahead.closed, serial.closed) << label;
    EXPECT_EQ(ahead.bytes.size(), serial.bytes.size()) << label;
    EXPECT_TRUE(ahead.bytes == serial.bytes) << label;
    return serial;
  }

  // Data decrypted with the wrong keys is noise to inflate: mostly a data error, but now and then (zip's
  // encryption header is random) noise that ends the stream early, which minizip reports as a short read.
  void expect_deflated_noise(const Transcript& serial, const std::string& label) const {
    const bool ended_early = serial.last_read == 0 && serial.bytes.size() < source_.size();
    EXPECT_TRUE(serial.last_read == Z_DATA_ERROR || ended_early) << label << ": " << serial.last_read;
    EXPECT_EQ(serial.closed, UNZ_OK) << label;
  }

  // Stored data has no inflation to notice wrong keys: the CRC at the close does.
  void expect_stored_noise(const Transcript& serial, const std::string& label) const {
    EXPECT_EQ(serial.last_read, 0) << label;
    EXPECT_EQ(serial.bytes.size(), source_.size()) << label;
    EXPECT_EQ(serial.closed, UNZ_CRCERROR) << label;
  }

  std::string source_;
};

TEST_F(PieceReadAheadTest, GivesWhatMinizipReadsAloneForSoundAndDamagedEntries) {
  for (const std::string options : {"-9", "-0"}) {
    const auto [start, size] = make_archive(options);
    const auto expect_noise = [&](const Transcript& serial, const std::string& label) {
      if (options == "-0") expect_stored_noise(serial, label);
      else expect_deflated_noise(serial, label);
    };
    const Transcript sound = expect_same_readings(options + " sound", password);
    EXPECT_EQ(sound.last_read, 0);
    EXPECT_EQ(sound.closed, UNZ_OK);
    EXPECT_TRUE(sound.bytes == source_) << options;
    expect_noise(expect_same_readings(options + " wrong password", "wrong"), options + " wrong password");
    const Transcript cut = expect_same_readings(options + " cut", password, start + size * 6 / 10);
    EXPECT_EQ(cut.last_read, UNZ_ERRNO) << options;
    EXPECT_EQ(cut.closed, UNZ_OK) << options;
    zip_recipe::apply(path("made.zip"),
                      R"({"changes": [{"change": "flip", "at": {"record": 0, "data": "9/10"}, "mask": 32}]})");
    expect_noise(expect_same_readings(options + " changed late", password), options + " changed late");
  }
}

// A read-ahead that ends before the entry's end (a write that failed) may find its thread waiting for room:
// it must still stop and join, whichever the moment, and leave minizip to read the rest itself.
TEST_F(PieceReadAheadTest, EndsAtAnyPointAndLeavesTheRestToMinizip) {
  make_archive("-9");
  for (const int reads : {0, 1, 40}) {
    const platform::ArchiveFile file(path("made.zip"));
    BufferedFileAccess access(file.table());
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
