#include "archive/output_file.h"

#include "archive/output_folders.h"
#include "archive/path_separators.h"
#include "platform/platform.h"

namespace archive {
namespace {

// A file of our own beside the output path, so that moving it over the output path stays in one folder.
std::string make_temporary_file(const std::string& output_path) {
  const std::string folder = parent_folder(output_path);
  const std::string prefix = folder.empty() ? "" : folder + "/";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = prefix + ".extracting-" + std::to_string(attempt) + ".tmp";
    if (platform::create_new_file(candidate)) return candidate;
    if (!platform::path_status(candidate).exists) break;  // the folder refuses files: no use trying on
  }
  return {};
}

}  // namespace

OutputFile::OutputFile(std::string output_path, std::string temporary_path)
    : output_path_(std::move(output_path)),
      temporary_path_(std::move(temporary_path)),
      stream_(temporary_path_, std::ios::out | std::ios::binary | std::ios::trunc) {}

OutputFile::~OutputFile() {
  if (committed_) return;
  stream_.close();
  platform::remove_file(temporary_path_);
}

bool OutputFile::is_open() const { return stream_.is_open(); }

bool OutputFile::write(const char* data, std::size_t size) {
  stream_.write(data, static_cast<std::streamsize>(size));
  return static_cast<bool>(stream_);
}

OutputFile::CommitResult OutputFile::commit() {
  stream_.close();
  if (stream_.fail()) return CommitResult::write_failed;
  if (!platform::replace_file(temporary_path_, output_path_)) return CommitResult::not_placed;
  committed_ = true;
  return CommitResult::committed;
}

std::unique_ptr<OutputFile> open_output_file(const std::string& output_path) {
  // A path that names a folder ends a folder entry here, as does a file the process may not write.
  if (output_path.empty() || is_separator(output_path.back())) return nullptr;
  const platform::PathStatus status = platform::path_status(output_path);
  if (status.is_folder || (status.exists && !platform::can_write(output_path))) return nullptr;
  std::string temporary_path = make_temporary_file(output_path);
  if (temporary_path.empty()) return nullptr;
  auto file = std::make_unique<OutputFile>(output_path, std::move(temporary_path));
  if (!file->is_open()) return nullptr;  // the destructor removes the temporary file
  return file;
}

}  // namespace archive
