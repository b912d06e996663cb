#include "archive/archive_extractor.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/buffered_file_access.h"
#include "archive/covered_spans.h"
#include "archive/entry_names.h"
#include "archive/output_file.h"
#include "archive/output_folders.h"
#include "archive/piece_read_ahead.h"
#include "platform/archive_file_access.h"
#include "unzip.h"
#include "unzip_layout.h"

namespace archive {
namespace {

constexpr std::size_t name_buffer_size = 256;
constexpr unsigned read_buffer_size = 8192;
constexpr uLong encrypted_flag = 0x0001;
constexpr uLong strong_encryption_flag = 0x0040;
constexpr ZPOS64_T local_header_fixed_size = 30;
// The messages that turn minizip's codes into text. Callers match them as they stand, typos ("couln't",
// "openinginternal") included.
constexpr char entry_info_failure[] = "Error, couln't get the current entry info";

struct ArchiveEntry {
  std::string name;  // as stored, at most name_buffer_size bytes
  std::uint32_t dos_datetime;
  unz64_file_pos position;
};

struct ArchiveCloser {
  void operator()(void* handle) const { unzClose(handle); }
};
using ArchiveHandle = std::unique_ptr<void, ArchiveCloser>;

std::runtime_error opening_failure(int code, const std::string& name) {
  return std::runtime_error("Error " + std::to_string(static_cast<std::uint32_t>(code)) +
                            " opening internal file '" + name + "' in zip");
}

std::runtime_error closing_failure(int code, const std::string& name) {
  return std::runtime_error("Error " + std::to_string(code) + " openinginternal file '" + name + "' in zip");
}

std::runtime_error reading_failure(int code, const std::string& name) {
  return std::runtime_error("Error " + std::to_string(code) + " reading internal file '" + name + "' in zip");
}

std::runtime_error overlap_failure(const std::string& name) {
  return std::runtime_error("Error overlapping internal file '" + name + "' in zip");
}

std::runtime_error writing_failure(const std::string& name, const std::string& output_path) {
  return std::runtime_error("Error writing internal file '" + name + "' in zip to '" + output_path + "'");
}

// Owns a stream opened through a minizip file-access table.
class TableStream {
 public:
  TableStream(const zlib_filefunc64_def& table, const std::string& path)
      : table_(table),
        stream_(table.zopen64_file(table.opaque, path.c_str(),
                                   ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING)) {}
  ~TableStream() {
    if (stream_ != nullptr) table_.zclose_file(table_.opaque, stream_);
  }
  TableStream(const TableStream&) = delete;
  TableStream& operator=(const TableStream&) = delete;

  bool read(void* buffer, uLong size) {
    return stream_ != nullptr && table_.zread_file(table_.opaque, stream_, buffer, size) == size;
  }

  // The length of the file, or 0 when it cannot be told.
  ZPOS64_T size() {
    if (stream_ == nullptr || table_.zseek64_file(table_.opaque, stream_, 0, ZLIB_FILEFUNC_SEEK_END) != 0) return 0;
    const ZPOS64_T end = table_.ztell64_file(table_.opaque, stream_);
    return end == static_cast<ZPOS64_T>(-1) ? 0 : end;
  }

 private:
  const zlib_filefunc64_def& table_;
  voidpf stream_;
};

// minizip looks for the end record everywhere but at offset 0, so it cannot open an archive that holds no
// entries and nothing before its end record. Such an archive is recognised here instead.
bool is_bare_end_record(const zlib_filefunc64_def& table, const std::string& path) {
  TableStream stream(table, path);
  std::array<unsigned char, 22> record{};
  if (!stream.read(record.data(), record.size())) return false;
  static const unsigned char signature[] = {'P', 'K', 5, 6};
  if (std::memcmp(record.data(), signature, sizeof signature) != 0) return false;
  // Disk numbers, entry counts, directory size and offset: all zero.
  for (std::size_t i = 4; i < 20; ++i) {
    if (record[i] != 0) return false;
  }
  return true;
}

// minizip reads the bytes missing at the end of a file as zeros, so an archive cut inside its end record
// would open as one without entries, or with the directory it names. It is not an archive that can be read.
bool end_record_is_whole(unzFile handle, const zlib_filefunc64_def& table, const std::string& path) {
  ZPOS64_T directory_start = 0, end_record = 0, end_record_size = 0;
  if (unzGetArchiveLayout(handle, &directory_start, &end_record, &end_record_size) != UNZ_OK) return false;
  return TableStream(table, path).size() >= end_record + end_record_size;
}

bool is_supported(const unz_file_info64& info) {
  return (info.compression_method == 0 || info.compression_method == Z_DEFLATED) &&
         (info.flag & strong_encryption_flag) == 0;
}

std::vector<ArchiveEntry> list_entries(unzFile handle) {
  std::vector<ArchiveEntry> entries;
  // The walk ends where the directory's size says (the patched unzip.c), not at the end record's count.
  int step = unzGoToFirstFile(handle);
  while (step == UNZ_OK) {
    unz_file_info64 info{};
    char name[name_buffer_size];
    if (unzGetCurrentFileInfo64(handle, &info, name, name_buffer_size, nullptr, 0, nullptr, 0) != UNZ_OK) {
      throw std::runtime_error(entry_info_failure);
    }
    // A name that fills the buffer comes back without a terminator, so its length is taken from the record.
    const std::size_t length = std::min<std::size_t>(info.size_filename, name_buffer_size);
    if (length == 0) return entries;  // an empty name ends the listing, as callers expect
    unz64_file_pos position{};
    if (unzGetFilePos64(handle, &position) != UNZ_OK) throw std::runtime_error(entry_info_failure);
    entries.push_back({std::string(name, length), static_cast<std::uint32_t>(info.dosDate), position});
    step = unzGoToNextFile(handle);
  }
  if (step != UNZ_END_OF_LIST_OF_FILE) throw std::runtime_error(entry_info_failure);
  return entries;
}

// The bytes from the current entry's local header to the end of its data.
std::pair<ZPOS64_T, ZPOS64_T> current_entry_span(unzFile handle) {
  unz_file_info64 info{};
  ZPOS64_T local_header = 0;
  if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      unzGetCurrentFileHeaderOffset(handle, &local_header) != UNZ_OK) {
    throw std::runtime_error(entry_info_failure);
  }
  // Opened raw, the entry is neither decrypted nor inflated nor checked: this only reads its local header.
  // One that cannot be read still takes its fixed part, so that two records of different names pointing
  // at one header are refused as sharing it.
  if (unzOpenCurrentFile3(handle, nullptr, nullptr, 1, nullptr) != UNZ_OK) {
    return {local_header, local_header + local_header_fixed_size};
  }
  const ZPOS64_T data_start = unzGetCurrentFileZStreamPos64(handle);
  unzCloseCurrentFile(handle);
  // A declared size past the end of the number range reaches the directory all the same.
  const ZPOS64_T size = info.compressed_size;
  return {local_header, size > UINT64_MAX - data_start ? UINT64_MAX : data_start + size};
}

// Refuses, before anything is written, an archive in which an entry that will be read shares bytes with
// another one or with the central directory, as Info-ZIP's unzip does since its fix for overlapped
// components. Each position is read once, so equal names that all find their first entry are no overlap.
void refuse_overlapping_entries(unzFile handle, const std::vector<ArchiveEntry>& reads) {
  ZPOS64_T directory_start = 0, end_record = 0, end_record_size = 0;
  if (unzGetArchiveLayout(handle, &directory_start, &end_record, &end_record_size) != UNZ_OK) {
    throw std::runtime_error(entry_info_failure);
  }
  CoveredSpans covered;
  covered.add(directory_start, UINT64_MAX);
  for (const ArchiveEntry& entry : reads) {
    unz64_file_pos position = entry.position;
    if (unzGoToFilePos64(handle, &position) != UNZ_OK) throw std::runtime_error(entry_info_failure);
    const auto [begin, end] = current_entry_span(handle);
    if (!covered.add(begin, end)) throw overlap_failure(entry.name);
  }
}

// Copies the current entry into the file and places the file at its output path, when it can be placed.
void copy_entry(unzFile handle, const unz_file_info64& info, const ArchiveEntry& entry, const std::string& password,
                const ExtractionSettings& settings, OutputFile& file, const std::string& output_path) {
  const std::string& name = entry.name;
  if (!is_supported(info)) throw opening_failure(UNZ_BADZIPFILE, name);
  // minizip decrypts every entry it is given a password for, so only encrypted entries get one.
  const char* entry_password = (info.flag & encrypted_flag) != 0 ? password.c_str() : nullptr;
  const int opened = unzOpenCurrentFilePassword(handle, entry_password);
  if (opened != UNZ_OK) throw opening_failure(opened, name);

  std::vector<char> buffer(read_buffer_size);
  ZPOS64_T copied = 0;
  {
    // Joined at the end of this block, on every way out, before anything else reads the archive.
    std::optional<PieceReadAhead> read_ahead;
    if (entry_password != nullptr && info.compressed_size >= settings.read_ahead_threshold) read_ahead.emplace(handle);
    while (true) {
      const int count = unzReadCurrentFile(handle, buffer.data(), read_buffer_size);
      if (count == 0) break;
      if (count < 0) throw reading_failure(count, name);
      if (!file.write(buffer.data(), static_cast<std::size_t>(count))) throw writing_failure(name, output_path);
      copied += static_cast<ZPOS64_T>(count);
    }
  }
  const int closed = unzCloseCurrentFile(handle);
  if (closed != UNZ_OK) throw closing_failure(closed, name);
  // minizip checks the CRC only when the data reached the declared size; data that ends early fails here.
  if (copied != info.uncompressed_size) throw closing_failure(UNZ_CRCERROR, name);

  if (file.commit(entry.dos_datetime) == OutputFile::CommitResult::write_failed) {
    throw writing_failure(name, output_path);
  }
}

void extract_entry(unzFile handle, const ArchiveEntry& entry, const std::string& output_path,
                   const std::string& password, const ExtractionSettings& settings, OutputFolders& folders) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    throw std::runtime_error(entry_info_failure);
  }
  const std::unique_ptr<OutputFile> file = prepare_output_file(folders, split_entry_name(entry.name));
  if (!file) return;  // folder entries end here
  copy_entry(handle, info, entry, password, settings, *file, output_path);
}

}  // namespace

struct ArchiveExtractor::OpenArchive {
  explicit OpenArchive(const zlib_filefunc64_def& table) : access(table) {}
  BufferedFileAccess access;  // declared first: the handle reads through it until it is closed
  ArchiveHandle handle;       // null for an archive without entries, which minizip cannot open
};

ArchiveExtractor::ArchiveExtractor(std::string archive_path, std::string password, ExtractionSettings settings)
    : archive_path_(std::move(archive_path)), password_(std::move(password)), settings_(settings) {}

ArchiveExtractor::~ArchiveExtractor() = default;

bool ArchiveExtractor::open() {
  close();
  zlib_filefunc64_def table{};
  platform::fill_archive_file_functions(table);
  auto archive = std::make_unique<OpenArchive>(table);
  zlib_filefunc64_def buffered = archive->access.table();
  archive->handle.reset(unzOpen2_64(archive_path_.c_str(), &buffered));
  const bool readable = archive->handle ? end_record_is_whole(archive->handle.get(), table, archive_path_)
                                        : is_bare_end_record(table, archive_path_);
  if (!readable) return false;
  archive_ = std::move(archive);
  return true;
}

bool ArchiveExtractor::extract_all(const std::string& destination) {
  if (!archive_) throw std::logic_error("extract_all called on an archive that is not open");
  unzFile handle = archive_->handle.get();
  if (handle == nullptr) return true;

  const std::vector<ArchiveEntry> entries = list_entries(handle);
  // Finding each name again by scanning the directory would cost the square of the entry count; the
  // first position of each name is kept instead, so the first of two equal names wins as before.
  std::unordered_map<std::string, unz64_file_pos> first_positions;
  for (const ArchiveEntry& entry : entries) first_positions.emplace(entry.name, entry.position);

  // Each name is written once, at its first record, from its first entry's data: writing a later record
  // of the name again would give the same file, but many such records on one big entry would cost the
  // writing of it many times over. The time is the last record's, which the file kept when each was written.
  std::unordered_map<std::string, std::uint32_t> last_times;
  for (const ArchiveEntry& entry : entries) last_times[entry.name] = entry.dos_datetime;
  std::vector<ArchiveEntry> written;
  for (const ArchiveEntry& entry : entries) {
    if (entry.name.size() >= name_buffer_size) continue;  // too long to be looked up
    if (!is_safe_entry_name(entry.name)) continue;
    if (first_positions.at(entry.name).pos_in_zip_directory != entry.position.pos_in_zip_directory) continue;
    written.push_back({entry.name, last_times.at(entry.name), entry.position});
  }
  refuse_overlapping_entries(handle, written);

  OutputFolders folders(destination);
  for (const ArchiveEntry& entry : written) {
    unz64_file_pos position = entry.position;
    if (unzGoToFilePos64(handle, &position) != UNZ_OK) throw std::runtime_error(entry_info_failure);
    extract_entry(handle, entry, compose_output_path(destination, entry.name), password_, settings_, folders);
  }
  return true;
}

void ArchiveExtractor::close() { archive_.reset(); }

}  // namespace archive
