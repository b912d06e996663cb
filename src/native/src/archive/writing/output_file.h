// An entry's data on its way to its output file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/extraction_watch.h"
#include "archive/writing/entry_sink.h"
#include "platform/folder_handles.h"

namespace archive {

// Written to a temporary file and moved over the output file only by commit(), so an entry that fails never
// leaves a partial file or destroys an existing one, and no existing file is ever opened for writing. Where
// no temporary file can be made, a new output file is written under its own name. A file that the
// extraction created and did not commit is removed; no other file is. The folders must outlive the file.
class OutputFile : public EntrySink {
 public:
  // With stays_open, a committed file stays open, for release_open().
  OutputFile(const platform::Folder& folder, std::string name, const platform::Folder& written_folder,
             std::string written_name, platform::WritableFile file, bool stays_open = false);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False once a write has failed.
  bool write(const char* data, std::size_t size) override;

  // Writes what is buffered, sets the file's times from the MS-DOS date-time on the open file, closes it,
  // then moves a temporary file over the output file; a file that stays open is neither closed nor moved.
  CommitResult commit(std::uint32_t dos_datetime, const ExtractionWatch& watch) override;

  // The committed file that stays open, of open_staged_file or open_unnamed_staged_file.
  platform::WritableFile release_open();

 private:
  bool flush();
  bool is_unnamed() const { return written_name_.empty(); }

  const platform::Folder& folder_;
  std::string name_;
  const platform::Folder& written_folder_;
  std::string written_name_;
  platform::WritableFile file_;
  std::vector<char> buffer_;  // small entries reach the file in one write
  bool stays_open_;
  bool failed_ = false;
  bool committed_ = false;
};

// An output file, or why there is none.
struct OpenedOutput {
  std::unique_ptr<OutputFile> file;
  std::optional<PassOverReason> refusal;  // set when the entry is passed over
};

// The output file `name` in the last of the folders, each of which lies below the one before it; none when
// none can be written there: the name is a folder or a read-only file, or no temporary file can be made
// while a file is there. The temporary file is made in the last folder or, failing that, in the nearest
// one before it that takes it, where a shorter path fits.
OpenedOutput open_output_file(const std::vector<const platform::Folder*>& folders, const std::string& name);

// ".~ax" + six random letters or digits + ".tmp": a name of the extraction's own, for a temporary file or
// folder.
std::string temporary_name();

// Has `make` make a child of the folder under temporary names, a fresh one while the last is taken; the name
// it took, or none once the folder refuses a name for another reason than its being taken.
std::optional<std::string> make_under_temporary_name(const platform::Folder& folder,
                                                     const std::function<bool(const std::string&)>& make);

// A file of the extraction's own under a temporary name in the folder, for an entry written ahead of its turn:
// committed, it stays there under that name with the entry's time, and open, for Folder::move_open_file to move
// it where it goes. None when the folder takes no such file.
struct StagedFile {
  std::string name;
  std::unique_ptr<OutputFile> file;
};
StagedFile open_staged_file(const platform::Folder& folder);
// The same without a name, where the platform and the folder's file system have such files: committed, it stays
// open and nameless, for Folder::link_file to name it where it goes. Null where there are none.
std::unique_ptr<OutputFile> open_unnamed_staged_file(const platform::Folder& folder);

}  // namespace archive
