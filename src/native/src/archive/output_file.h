// An entry's data on its way to its output path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/output_folders.h"
#include "platform/platform.h"

namespace archive {

// Written to a temporary file beside the output path and moved over it only by commit(), so an entry that
// fails never leaves a partial file or destroys an existing one. Where no temporary file can be made beside
// it, the data is written at the output path itself. A file that the extraction created and did not commit
// is removed; no other file is.
class OutputFile {
 public:
  // written_path is a temporary file or the output path, open as file; remove_unfinished says whether it was
  // created for this entry.
  OutputFile(std::string output_path, std::string written_path, platform::WritableFile file, bool remove_unfinished);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False once a write has failed.
  bool write(const char* data, std::size_t size);

  enum class CommitResult { committed, write_failed, not_placed };
  // Writes what is buffered, sets the file's times from the MS-DOS date-time on the open file, closes it,
  // then moves a temporary file over the output path.
  CommitResult commit(std::uint32_t dos_datetime);

 private:
  bool flush();

  std::string output_path_;
  std::string written_path_;
  platform::WritableFile file_;
  bool remove_unfinished_;
  std::vector<char> buffer_;  // small entries reach the file in one write
  bool failed_ = false;
  bool committed_ = false;
};

// Null when no file can be written at the output path: it names a folder or a read-only file, or its
// folder is missing.
std::unique_ptr<OutputFile> open_output_file(const std::string& output_path);

// Makes the folders that the output path needs, then opens the output file: null as for open_output_file.
std::unique_ptr<OutputFile> prepare_output_file(const std::string& output_path, OutputFolders& folders);

}  // namespace archive
