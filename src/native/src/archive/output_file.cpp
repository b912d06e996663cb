#include "archive/output_file.h"

#include "archive/output_folders.h"
#include "archive/path_separators.h"
#include "platform/platform.h"

namespace archive {
namespace {

constexpr int temporary_name_attempts = 100;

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

// A file of our own beside the output path, so that moving it over the output path stays in one folder.
// Empty when the folder takes no such file at all (not when a name is taken, which is tried again).
std::string make_temporary_file(const std::string& output_path) {
  const std::string folder = parent_folder(output_path);
  const std::string prefix = folder.empty() ? "" : folder + "/";
  for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
    const std::string candidate = prefix + temporary_name();
    if (platform::create_new_file(candidate)) return candidate;
    if (!platform::path_status(candidate).exists) break;  // refused for another reason than a taken name
  }
  return {};
}

}  // namespace

OutputFile::OutputFile(std::string output_path, std::string written_path, bool remove_unfinished)
    : output_path_(std::move(output_path)),
      written_path_(std::move(written_path)),
      remove_unfinished_(remove_unfinished),
      stream_(written_path_, std::ios::out | std::ios::binary | std::ios::trunc) {}

OutputFile::~OutputFile() {
  if (committed_) return;
  stream_.close();
  if (remove_unfinished_) platform::remove_file(written_path_);
}

bool OutputFile::is_open() const { return stream_.is_open(); }

bool OutputFile::write(const char* data, std::size_t size) {
  stream_.write(data, static_cast<std::streamsize>(size));
  return static_cast<bool>(stream_);
}

OutputFile::CommitResult OutputFile::commit() {
  stream_.close();
  if (stream_.fail()) return CommitResult::write_failed;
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
  std::unique_ptr<OutputFile> file;
  std::string temporary_path = make_temporary_file(output_path);
  if (!temporary_path.empty()) {
    file = std::make_unique<OutputFile>(output_path, std::move(temporary_path), true);
  } else if (status.exists) {
    // No temporary file fits (a path at the platform's length limit): the entry is written in place,
    // which is what a temporary name must never prevent.
    file = std::make_unique<OutputFile>(output_path, output_path, false);
  } else if (platform::create_new_file(output_path)) {
    file = std::make_unique<OutputFile>(output_path, output_path, true);
  } else {
    return nullptr;
  }
  if (!file->is_open()) return nullptr;  // the destructor removes a file it created
  return file;
}

}  // namespace archive
