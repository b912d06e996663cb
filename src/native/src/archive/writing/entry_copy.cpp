#include "archive/writing/entry_copy.h"

#include <memory>
#include <optional>

#include "archive/archive_messages.h"
#include "archive/reading/password_check.h"
#include "archive/reading/piece_read_ahead.h"
#include "common/assertions.h"
#include "unzip_check_byte.h"

namespace archive {
namespace {

// As large as the output file's own buffer, which then takes each piece without copying it; inflating into
// a larger piece also leaves zlib's slow path at the piece's end less often.
constexpr unsigned read_buffer_size = 65536;
constexpr uLong encrypted_flag = 0x0001;
constexpr uLong strong_encryption_flag = 0x0040;

bool is_supported(const unz_file_info64& info) {
  return (info.compression_method == 0 || info.compression_method == Z_DEFLATED) &&
         (info.flag & strong_encryption_flag) == 0;
}

}  // namespace

bool copy_entry(unzFile handle, const unz_file_info64& info, const ArchiveEntry& entry, const ExtractionCall& call,
                EntrySink& sink, ExtractionWatch& watch) {
  const common::SecretText& password = call.password;
  const ExtractionSettings& settings = call.settings;
  const std::string& name = entry.name;
  if (!is_supported(info)) throw opening_failure(UNZ_BADZIPFILE, name);
  // minizip decrypts every entry it is given a password for, so only encrypted entries get one.
  const char* entry_password = (info.flag & encrypted_flag) != 0 ? password.c_str() : nullptr;
  const int opened = unzOpenCurrentFilePassword(handle, entry_password);
  if (opened != UNZ_OK) throw opening_failure(opened, name);
  if (entry_password != nullptr) {
    // Before any data is read: a stored entry was decrypted whole before its CRC told of a wrong password.
    int check_byte = 0;
    // Cannot fail: the entry was opened with a password.
    const int got = unzGetCurrentFileCheckByte(handle, &check_byte);
    ADDON_ASSERT(got == UNZ_OK);
    if (!check_byte_fits(check_byte, static_cast<std::uint32_t>(info.crc),
                         static_cast<std::uint32_t>(info.dosDate))) {
      throw wrong_password_failure(name);
    }
  }

  // Not zeroed: small entries fill little of it.
  const std::unique_ptr<char[]> buffer(new char[read_buffer_size]);
  ZPOS64_T copied = 0;
  {
    // Joined at the end of this block, on every way out, before anything else reads the archive.
    std::optional<PieceReadAhead> read_ahead;
    if (entry_password != nullptr && info.compressed_size >= settings.read_ahead_threshold) read_ahead.emplace(handle);
    while (true) {
      watch.stop_if_asked();
      const int count = unzReadCurrentFile(handle, buffer.get(), read_buffer_size);
      if (count == 0) break;
      if (count < 0) throw reading_failure(count, name);
      if (!sink.write(buffer.get(), static_cast<std::size_t>(count))) throw writing_failure(name, call.output_path(entry));
      copied += static_cast<ZPOS64_T>(count);
      watch.copied(static_cast<std::uint64_t>(count));
    }
  }
  const int closed = unzCloseCurrentFile(handle);
  if (closed != UNZ_OK) throw closing_failure(closed, name);
  // minizip checks the CRC only when the data reached the declared size; data that ends early fails here.
  if (copied != info.uncompressed_size) throw closing_failure(UNZ_CRCERROR, name);

  const EntrySink::CommitResult committed = sink.commit(entry.dos_datetime, watch);
  if (committed == EntrySink::CommitResult::write_failed) throw writing_failure(name, call.output_path(entry));
  return committed == EntrySink::CommitResult::committed;
}

}  // namespace archive
