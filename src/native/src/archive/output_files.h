// Turning one archive entry into a file or a folder under the destination. Paths are narrow-path bytes;
// both the backslash and "/" count as separators wherever a path is examined.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

// destination + "/" + name, or the name alone for an empty destination.
std::string compose_output_path(const std::string& destination, const std::string& name);

// Refuses a name that would reach outside the destination: a leading separator, a drive letter, a ".."
// component, a zero byte, and where the file system has them, device names and alternate streams.
bool is_safe_entry_name(const std::string& name);

// Whether a component of the name is a Windows device name (CON, NUL.txt, com1, ...) or holds a ":".
bool names_windows_special_file(const std::string& name);

// Everything before the last separator; empty when there is none.
std::string parent_folder(const std::string& path);

// The folder path with "/" separators, without "./" and "//" steps, and with parent steps resolved.
std::string normalize_folder_path(const std::string& path);

// Creates the folder and every missing folder above it; true when the last creation succeeded or the
// folder was already there and writable.
bool make_folders(const std::string& path);

// Creates the folders that an output path needs.
void prepare_output_folders(const std::string& output_path);

// An entry's data on its way to the output path. It is written to a temporary file beside the output path
// and moved over it only by commit(), so an entry that fails never leaves a partial file or destroys an
// existing one; a file that is not committed is removed.
class OutputFile {
 public:
  OutputFile(std::string output_path, std::string temporary_path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool is_open() const;

  // False once the stream is in an error state.
  bool write(const char* data, std::size_t size);

  enum class CommitResult { committed, write_failed, not_placed };
  // Flushes and closes the temporary file, then moves it over the output path.
  CommitResult commit();

 private:
  std::string output_path_;
  std::string temporary_path_;
  std::ofstream stream_;
  bool committed_ = false;
};

// Null when no file can be written at the output path: it names a folder or a read-only file, or its
// folder is missing.
std::unique_ptr<OutputFile> open_output_file(const std::string& output_path);

// Sets the file's times from an MS-DOS date-time taken as local time; an impossible date changes nothing.
void stamp_file_time(const std::string& output_path, std::uint32_t dos_datetime);
