#include "archive/writing/output_file.h"

#include <utility>

#include "archive/writing/file_placement.h"
#include "common/assertions.h"
#include "platform/folder_handles.h"
#include "platform/system_resources.h"

namespace archive {
namespace {

constexpr std::size_t write_buffer_size = 65536;

struct TemporaryFile {
  std::string name;
  platform::WritableFile file;
};

// A file of our own in the folder, which may move while it is open; not open when the folder takes no such
// file at all (not when a name is taken, which is tried again).
TemporaryFile make_temporary_file(const platform::Folder& folder) {
  platform::WritableFile file;
  std::optional<std::string> name = make_under_temporary_name(folder, [&](const std::string& candidate) {
    file = folder.create_movable_file(candidate);
    return file.is_open();
  });
  if (!name) return {};
  return {std::move(*name), std::move(file)};
}

}  // namespace

// Short, so that it fits wherever a short final name fits, and unknown to whoever made the archive, so
// neither its entries nor a crowded folder can take every name in advance. docs/reference.md names the pattern,
// since a killed process leaves such a file behind.
std::string temporary_name() {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::uint32_t value = platform::random_number();
  std::string name = ".~ax";
  for (int i = 0; i < 6; ++i, value /= 36) name += digits[value % 36];
  return name + ".tmp";
}

std::optional<std::string> make_under_temporary_name(const platform::Folder& folder,
                                                     const std::function<bool(const std::string&)>& make) {
  constexpr int attempts = 100;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::string candidate = temporary_name();
    if (make(candidate)) return candidate;
    if (!folder.child_status(candidate).exists) break;  // refused for another reason than a taken name
  }
  return std::nullopt;
}

OutputFile::OutputFile(const platform::Folder& folder, std::string name, const platform::Folder& written_folder,
                       std::string written_name, platform::WritableFile file, bool stays_open)
    : folder_(folder),
      name_(std::move(name)),
      written_folder_(written_folder),
      written_name_(std::move(written_name)),
      file_(std::move(file)),
      stays_open_(stays_open) {
  buffer_.reserve(write_buffer_size);
}

OutputFile::~OutputFile() {
  if (committed_) return;
  file_.close();  // an unnamed file goes with it
  if (!is_unnamed()) written_folder_.remove_file(written_name_);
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

OutputFile::CommitResult OutputFile::commit(std::uint32_t dos_datetime, const ExtractionWatch& watch) {
  // Set before the move, on the handle that wrote the data, so that no later write changes them and the
  // file needs no second open.
  if (!flush()) return CommitResult::write_failed;
  file_.set_times(dos_datetime);
  if (!stays_open_) {
    const platform::Stopping stopping = [&watch] { return watch.should_stop() || !watch.waits_for_held_files(); };
    switch (place_file(file_, written_folder_, written_name_, folder_, name_, Over::anything, stopping)) {
      case Placed::not_closed: return CommitResult::write_failed;
      case Placed::not_moved: return CommitResult::not_placed;
      case Placed::placed: break;
    }
  }
  committed_ = true;
  return CommitResult::committed;
}

OpenedOutput open_output_file(const std::vector<const platform::Folder*>& folders, const std::string& name) {
  ADDON_ASSERT(!folders.empty());
  const platform::Folder& folder = *folders.back();
  const platform::PathStatus there = folder.child_status(name);
  if (const std::optional<PassOverReason> refusal = refusal_of_name(folder, name, there)) return {nullptr, refusal};
  // A move within one file system may cross folders, so a folder above, of a shorter path, may hold the
  // temporary file where a path at the platform's length limit leaves no room for it beside the output.
  for (auto candidate = folders.rbegin(); candidate != folders.rend(); ++candidate) {
    TemporaryFile temporary = make_temporary_file(**candidate);
    if (temporary.file.is_open()) {
      return {std::make_unique<OutputFile>(folder, name, **candidate, std::move(temporary.name),
                                           std::move(temporary.file)),
              std::nullopt};
    }
  }
  // No temporary file fits anywhere: a new file is written under its own name; an existing one never is.
  if (there.exists) return {nullptr, PassOverReason::file_not_replaceable};
  platform::WritableFile file = folder.create_file(name);
  if (!file.is_open()) return {nullptr, PassOverReason::file_not_created};
  return {std::make_unique<OutputFile>(folder, name, folder, name, std::move(file)), std::nullopt};
}

platform::WritableFile OutputFile::release_open() {
  ADDON_ASSERT(committed_ && stays_open_);
  return std::move(file_);
}

std::unique_ptr<OutputFile> open_unnamed_staged_file(const platform::Folder& folder) {
  platform::WritableFile file = folder.create_unnamed_file();
  if (!file.is_open()) return nullptr;
  return std::make_unique<OutputFile>(folder, std::string(), folder, std::string(), std::move(file), true);
}

StagedFile open_staged_file(const platform::Folder& folder) {
  TemporaryFile temporary = make_temporary_file(folder);
  if (!temporary.file.is_open()) return {};
  auto file = std::make_unique<OutputFile>(folder, temporary.name, folder, temporary.name, std::move(temporary.file),
                                           true);
  return {std::move(temporary.name), std::move(file)};
}

}  // namespace archive
