// Entries written ahead of their turn on threads of their own. Every thread reads the call's archive file, and
// writes whole entries, checked and with their times, into files that do not bear their names yet, each made in
// the folder it goes to, so that it takes from that folder what a file made there takes (a group, an inherited
// access list). Where the file system has files without a name (Linux), those files have none until they are
// named where they go; elsewhere they have a temporary name beside their place.
// A thread places what it has written itself, making the folders on its way, when nothing under the name
// is there and every earlier entry whose path meets the entry's (path_meetings) has had its turn: the
// entries in between touch none of its names, so it ends as at its turn. Folder entries are made so too. An
// entry whose earlier meetings are still to come is written only into a folder that is there already.
// The turns, in the archive's order, then only tell the watch. Everything else is done at its turn: an entry
// written ahead whose place was not free is moved there then, by the one rule (file_placement), and an entry
// not written cleanly ahead (it failed, was not reached yet, or its folder was not there) is written as without
// the pool, so that what the call writes, passes over and reports is what the serial call does. When the call
// ends early, or the pool is given up, the entries placed ahead of the turn go again, with the folders that
// only they made.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_entries.h"
#include "archive/entry_names.h"
#include "archive/extraction_settings.h"
#include "archive/extraction_watch.h"
#include "archive/output_folders.h"
#include "archive/path_meetings.h"
#include "archive/shared_folders.h"
#include "common/secret_text.h"
#include "platform/archive_file_access.h"
#include "platform/platform.h"
#include "platform/thread_sync.h"

namespace archive {

// The threads that the settings give for so many entries to write; 1 when no pool is worth its start.
unsigned pool_size(const ExtractionSettings& settings, std::size_t entries);

class StagingPool {
 public:
  // Writes the entries from `first` on into the destination, which the turns' folders must have entered, the
  // entries before having entered the folders they hold; asks the watch, from its threads, whether to stop. All
  // of its arguments must outlive it.
  StagingPool(const platform::ArchiveFile& archive_file, const std::vector<ArchiveEntry>& entries,
              std::size_t first, const common::SecretText& password, const ExtractionSettings& settings,
              const OutputFolders& folders, const ExtractionWatch& watch, unsigned threads);
  // Stops and joins the threads, then removes every file written or placed ahead that was not taken, and the
  // folders that no turn entered.
  ~StagingPool();
  StagingPool(const StagingPool&) = delete;
  StagingPool& operator=(const StagingPool&) = delete;

  // At the entry's turn, entries taken in order: moves its file written ahead into place, entering its folders,
  // and tells the watch; false when there is none or it cannot go there as it is, and the entry is then to be
  // written at its turn as without the pool.
  bool place(std::size_t index, const ArchiveEntry& entry, OutputFolders& folders, ExtractionWatch& watch);

  // After an entry written at its turn, whether it ended or threw: the folders that it entered stay.
  void keep_entered(const OutputFolders& folders);

 private:
  // A file written ahead in its entry's folder: unnamed and open, or under a temporary name in `folder`.
  struct WrittenAhead {
    platform::Folder folder;  // held for a named file that is not placed yet
    std::string name;         // empty for an unnamed file
    platform::WritableFile file;
    platform::FileIdentity placed;  // of the file placed ahead, closed then
  };
  enum class State { waiting, writing, written, placed, not_written, taken };
  struct Taken {
    State state;  // written, placed or not_written
    WrittenAhead ahead;
  };
  Taken take(std::size_t index);
  // A folder that a thread made on an entry's way, by its names from the destination.
  struct MadeFolder {
    std::uint32_t id;
    std::vector<std::string> names;
  };
  void write_entries();
  std::optional<WrittenAhead> write_ahead(void* handle, const ArchiveEntry& entry,
                                         const platform::Folder& folder) const;
  // Removes a file written ahead that is not taken.
  static void discard(WrittenAhead& ahead);
  // Whether the entry may be placed ahead now: every earlier entry whose path meets its own has had its turn.
  bool may_place_ahead(std::size_t index) const;
  bool writing_between(std::size_t begin, std::size_t end) const;  // under the lock
  // Where an entry stands after a thread's work on it: placed, written and to be placed at its turn, or left
  // to the turn to write.
  enum class Ahead { placed, written, left };
  Ahead write_and_place(void* handle, std::size_t index, std::optional<WrittenAhead>& written);
  Ahead place_ahead(const platform::Folder& folder, const std::string& name, WrittenAhead& written) const;
  void note_made(std::size_t index, const EntryPath& path, const std::vector<std::size_t>& made);
  // Removes what a thread placed for an entry whose turn did not come.
  void remove_placed(std::size_t index, const WrittenAhead& ahead) const;
  void remove_made_folders();
  void share_entered(const OutputFolders& folders);
  // Calls visit(id, folder) for each folder of the turns' chain that an entry has on its way, outermost first.
  template <typename Visit>
  void visit_entered(const OutputFolders& folders, Visit&& visit) const;
  // The folder that the names lead to from the destination, each opened in the one above; not open when one
  // is not there.
  platform::Folder walk_to(const std::vector<std::string>& names, std::size_t count) const;
  bool stopping() const;
  // Under the lock: whether a thread may write the next entry ahead, with `slack` entries more free.
  bool has_room(std::size_t slack) const;
  std::size_t window_slack() const;
  void wake_threads();  // under the lock

  const platform::ArchiveFile& archive_file_;  // the call's, which every thread reads
  const std::vector<ArchiveEntry>& entries_;
  const common::SecretText& password_;
  const ExtractionSettings& settings_;
  const ExtractionWatch& watch_;
  const std::size_t window_;
  platform::Folder destination_;
  const PathMeetings meetings_;
  std::vector<bool> kept_;  // by folder id: whether a turn entered the folder; touched by the turns alone
  SharedFolders shared_folders_;
  const unsigned thread_count_;
  bool unnamed_files_ = false;  // whether the destination's file system has files named after they are written

  mutable platform::Lock lock_;
  platform::Signal window_moved_;  // for threads that are as far ahead as they may go
  platform::Signal entry_ended_;   // for the turn, waiting on the entries from `awaited_` on
  std::size_t threads_waiting_ = 0;
  std::optional<std::size_t> awaited_;
  std::size_t awaited_end_ = 0;  // the turn waits until no entry from awaited_ to this one is being written
  std::vector<State> states_;
  std::vector<WrittenAhead> written_;
  std::vector<MadeFolder> made_folders_;
  std::size_t next_;  // the next entry a thread takes up
  std::size_t turn_;  // the entry whose turn it is
  std::atomic<std::size_t> ended_;  // the entries before it have had their turns
  std::uint64_t bytes_ahead_ = 0;  // of the entries written ahead and not taken yet
  std::atomic<bool> stopping_{false};  // set under the lock, read by the threads between pieces without it
  std::vector<std::thread> threads_;  // last: they start once everything else is ready
};

}  // namespace archive
