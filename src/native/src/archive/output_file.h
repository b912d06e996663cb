// An entry's data on its way to its output path.
#pragma once

#include <cstddef>
#include <fstream>
#include <memory>
#include <string>

namespace archive {

// Written to a temporary file beside the output path and moved over it only by commit(), so an entry that
// fails never leaves a partial file or destroys an existing one. Where no temporary file can be made beside
// it, the data is written at the output path itself. A file that the extraction created and did not commit
// is removed; no other file is.
class OutputFile {
 public:
  // written_path is a temporary file or the output path; remove_unfinished says whether it was created
  // for this entry.
  OutputFile(std::string output_path, std::string written_path, bool remove_unfinished);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool is_open() const;

  // False once the stream is in an error state.
  bool write(const char* data, std::size_t size);

  enum class CommitResult { committed, write_failed, not_placed };
  // Flushes and closes the file, then moves a temporary file over the output path.
  CommitResult commit();

 private:
  std::string output_path_;
  std::string written_path_;
  bool remove_unfinished_;
  std::ofstream stream_;
  bool committed_ = false;
};

// Null when no file can be written at the output path: it names a folder or a read-only file, or its
// folder is missing.
std::unique_ptr<OutputFile> open_output_file(const std::string& output_path);

}  // namespace archive
