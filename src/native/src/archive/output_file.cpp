#include "archive/output_file.h"

#include <utility>

#include "archive/output_folders.h"
#include "archive/path_separators.h"
#include "platform/platform.h"

namespace archive {
namespace {

constexpr int temporary_name_attempts = 100;
constexpr std::size_t write_buffer_size = 65536;

// ".~ax" + six random letters or digits + ".tmp": short, so that it fits wherever a short final name
// fits, and unknown to whoever made the archive, so neither its entries nor a crowded folder can take
// every name in advance. The README names the pattern, since a killed process leaves such a file behind.
std::string temporary_name() {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::uint32_t value = platform::random_number();
  std::string name = ".~ax";
  for (int i = 0; i < 6; ++i, value /= 36) name += digits[value % 36];
  return name + ".tmp";
}

struct TemporaryFile {
  std::string path;
  platform::WritableFile file;
};

// A file of our own beside the output path, so that moving it over the output path stays in one folder.
// Not open when the folder takes no such file at all (not when a name is taken, which is tried again).
TemporaryFile make_temporary_file(const std::string& output_path) {
  const std::string folder = parent_folder(output_path);
  const std::string prefix = folder.empty() ? "" : folder + "/";
  for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
    std::string candidate = prefix + temporary_name();
    platform::WritableFile file = platform::create_new_file(candidate);
    if (file.is_open()) return {std::move(candidate), std::move(file)};
    if (!platform::path_status(candidate).exists) break;  // refused for another reason than a taken name
  }
  return {};
}

}  // namespace

OutputFile::OutputFile(std::string output_path, std::string written_path, platform::WritableFile file,
                       bool remove_unfinished)
    : output_path_(std::move(output_path)),
      written_path_(std::move(written_path)),
      file_(std::move(file)),
      remove_unfinished_(remove_unfinished) {
  buffer_.reserve(write_buffer_size);
}

OutputFile::~OutputFile() {
  if (committed_) return;
  file_.close();
  if (remove_unfinished_) platform::remove_file(written_path_);
}

bool OutputFile::flush() {
  if (!failed_ && !buffer_.empty() && !file_.write(buffer_.data(), buffer_.size())) failed_ = true;
  buffer_.clear();
  return !failed_;
}

bool OutputFile::write(const char* data, std::size_t size) {
  if (failed_) return false;
  if (buffer_.size() + size > write_buffer_size && !flush()) return false;
  if (size >= write_buffer_size) {
    failed_ = !file_.write(data, size);
  } else {
    buffer_.insert(buffer_.end(), data, data + size);
  }
  return !failed_;
}

OutputFile::CommitResult OutputFile::commit(std::uint32_t dos_datetime) {
  const bool flushed = flush();
  // Set before the move, on the handle that wrote the data, so that no later write changes them and the
  // file needs no second open.
  if (flushed) file_.set_times(dos_datetime);
  if (!file_.close() || !flushed) return CommitResult::write_failed;
  if (written_path_ != output_path_ && !platform::replace_file(written_path_, output_path_)) {
    return CommitResult::not_placed;
  }
  committed_ = true;
  return CommitResult::committed;
}

std::unique_ptr<OutputFile> open_output_file(const std::string& output_path) {
  // A path that names a folder ends a folder entry here, as does a file the process may not write.
  if (output_path.empty() || is_separator(output_path.back())) return nullptr;
  const platform::PathStatus status = platform::path_status(output_path);
  if (status.is_folder || (status.exists && !platform::can_write(output_path))) return nullptr;
  TemporaryFile temporary = make_temporary_file(output_path);
  if (temporary.file.is_open()) {
    return std::make_unique<OutputFile>(output_path, std::move(temporary.path), std::move(temporary.file), true);
  }
  if (status.exists) {
    // No temporary file fits (a path at the platform's length limit): the entry is written in place,
    // which is what a temporary name must never prevent.
    platform::WritableFile file = platform::open_file_for_writing(output_path);
    if (!file.is_open()) return nullptr;
    return std::make_unique<OutputFile>(output_path, output_path, std::move(file), false);
  }
  platform::WritableFile file = platform::create_new_file(output_path);
  if (!file.is_open()) return nullptr;
  return std::make_unique<OutputFile>(output_path, output_path, std::move(file), true);
}

std::unique_ptr<OutputFile> prepare_output_file(const std::string& output_path, OutputFolders& folders) {
  // A folder entry's folder is what the entry makes, so it is always looked at.
  if (output_path.empty() || is_separator(output_path.back())) folders.forget(output_path);
  const bool remembered = folders.prepare(output_path);
  std::unique_ptr<OutputFile> file = open_output_file(output_path);
  if (!file && remembered) {
    // The folder may have gone since it was made: it is made again, as it would be without the memory.
    folders.forget(output_path);
    folders.prepare(output_path);
    file = open_output_file(output_path);
  }
  return file;
}

}  // namespace archive
