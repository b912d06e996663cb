// The folder and file handles that an extraction writes through, once its destination is open.
//
// How a child is named, and why. POSIX names every child relative to the folder's descriptor (openat,
// mkdirat, fstatat, unlinkat, renameat, linkat), since an open descriptor does not keep its folder from being
// renamed or replaced. Windows names a child relative to the folder's handle only in make_child (NtCreateFile,
// one call where the paths take two, each a round trip to wine's server) and move_open_file (a rename under
// the handle, which nothing reads as a path); every other call builds a wide path from the folder's own path,
// as the Win32 calls take nothing else. That path stays the folder's: the handle denies delete sharing, so
// while it is open nobody can rename, remove or replace the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/paths.h"

namespace platform {

// What tells a file from the other files of its volume while it exists (and the volume, where that is cheap
// to learn); unknown (all zero) when the system does not tell.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool known() const { return volume != 0 || file != 0; }
  bool operator==(const FileIdentity& other) const { return volume == other.volume && file == other.file; }
};

// Asked between the tries of a call that waits for a file that another handle holds: true ends the wait.
using Stopping = std::function<bool()>;

// A file open for writing, closed when destroyed. Each entry's file is opened once: written, given its
// times and closed through the same handle.
class WritableFile {
 public:
  WritableFile() = default;
  ~WritableFile() { close(); }
  WritableFile(WritableFile&& other) noexcept : handle_(other.handle_) { other.handle_ = closed_handle; }
  WritableFile& operator=(WritableFile&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.handle_;
      other.handle_ = closed_handle;
    }
    return *this;
  }
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;

  bool is_open() const { return handle_ != closed_handle; }

  // Writes every byte; false when the system refuses some of them.
  bool write(const char* data, std::size_t size);

  // Sets the last-write time (and the creation time where the file system keeps one) to an MS-DOS
  // date-time taken as local time; the last-access time stays. Does nothing for an impossible date.
  void set_times(std::uint32_t dos_datetime);

  // False when the system reports a failure on closing.
  bool close();

  FileIdentity identity() const;

  // The value that a failed open gives on both platforms: neither a descriptor nor a Windows handle.
  static constexpr std::intptr_t closed_handle = -1;
  // Takes over the platform's handle of an open file (a descriptor, or a Windows handle).
  explicit WritableFile(std::intptr_t handle) : handle_(handle) {}

 private:
  friend class Folder;
  std::intptr_t handle_ = closed_handle;
};

// An open folder that entries are written into. Its children are named relative to it and no link among
// them is followed, so a folder renamed or replaced by a link while an extraction runs cannot send an entry
// anywhere else. On Windows the handle also denies delete sharing: while it is open, nobody can rename,
// remove or replace the folder.
// On Windows the moves and removals below try again, with growing pauses for about two seconds, while a
// file that another handle holds (a scanner, the indexer, the application) refuses them; the moves end that
// wait early when `stopping` answers true, the removals, which clean up, never do.
class Folder {
 public:
  Folder() = default;
  ~Folder() { close(); }
  Folder(Folder&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
    other.handle_ = closed_handle;
  }
  Folder& operator=(Folder&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.handle_;
      path_ = std::move(other.path_);
      other.handle_ = closed_handle;
    }
    return *this;
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The folder at a path of the caller's, links on the way followed as the caller's own path has them;
  // the empty path is the current folder. Not open when nothing, or no folder, is there.
  static Folder open(const std::string& path);

  bool is_open() const { return handle_ != closed_handle; }

  // Another handle of the same folder, which stays that folder wherever it is moved; not open when the
  // system refuses.
  Folder duplicate() const;

  // The child folder; not open when it is missing, a link, or not a folder.
  Folder open_child(const std::string& name) const;
  // Creates exactly one child folder; fails when something exists under the name.
  bool create_child(const std::string& name) const;
  // Creates exactly one child folder and opens it; not open when something exists under the name or the
  // folder cannot be made or opened.
  Folder make_child(const std::string& name) const;
  // The child itself: a link is reported as neither folder nor regular file.
  PathStatus child_status(const std::string& name) const;
  bool can_write_child(const std::string& name) const;
  // A file that did not exist before, open for writing; not open when anything is under the name.
  WritableFile create_file(const std::string& name) const;
  // The same, for a file that move_open_file may move while it is open: Windows then keeps others from
  // opening it without delete sharing.
  WritableFile create_movable_file(const std::string& name) const;
  bool remove_file(const std::string& name) const;
  // A file without a name on the folder's file system, open for writing, that goes when it is closed unless
  // link_file names it first; not open where the platform or the file system has no such files.
  WritableFile create_unnamed_file() const;
  // Gives an open file of create_unnamed_file, of this folder's file system, a name in this folder; false when
  // something is under the name, or the file cannot be named.
  bool link_file(const WritableFile& file, const std::string& name) const;
  // Moves an open file of create_movable_file, on this folder's volume, to this folder's child where nothing
  // is under the name, through its handle; false, and nothing moved, when something is there, the move fails
  // or the platform moves no open file (POSIX).
  bool move_open_file(const WritableFile& file, const std::string& name) const;
  // Removes the child file under the name if it is still the file of that identity; a file put under the name
  // since, or a link, is left.
  bool remove_file_of(const std::string& name, const FileIdentity& identity) const;
  // Moves a closed child file to another folder's child where nothing is under that name; false, and nothing
  // moved, when something is, or the move fails.
  bool move_to_new_name(const std::string& name, const Folder& to, const std::string& to_name,
                        const Stopping& stopping) const;
  // Removes an empty child folder, which no Folder may hold open.
  bool remove_child(const std::string& name) const;
  enum class Placement { placed, not_closed, not_moved };
  // Closes the file, written in this folder under `name`, and moves it to another folder's child, replacing a
  // file (or a link) there, never following one; a close that fails moves nothing.
  Placement close_and_move(WritableFile& file, const std::string& name, const Folder& to, const std::string& to_name,
                           const Stopping& stopping) const;

 private:
  static constexpr std::intptr_t closed_handle = WritableFile::closed_handle;
  Folder(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void close();

  std::intptr_t handle_ = closed_handle;
  std::string path_;  // Windows names the children by it, under the handle's protection
};

// The moment that WritableFile::set_times gives a file for an MS-DOS date-time, in milliseconds since 1970
// UTC; none for an impossible date, which set_times leaves unset.
std::optional<std::int64_t> milliseconds_of_dos_datetime(std::uint32_t dos_datetime);

// Whether an open Folder keeps its folder in place (Windows, by its sharing), so that no folder held open can
// have been removed or replaced since it was opened.
bool open_folders_stay_in_place();

}  // namespace platform
