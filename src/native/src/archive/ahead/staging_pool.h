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
//
// Thread contract: made, called (place, keep_entered) and destroyed on the extraction's thread, the turn's; its
// own threads write the entries. The call, the entries and the meetings are read by all and changed by none.
// What the two sides share is guarded: the schedule by its lock, which also orders what a thread hands to the
// turn in written_; the folders the threads made by made_lock_; the shared folders by their own lock; stopping_
// is atomic. kept_ is the turn's alone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/ahead/path_meetings.h"
#include "archive/ahead/pool_schedule.h"
#include "archive/ahead/shared_folders.h"
#include "archive/extraction_settings.h"
#include "archive/extraction_watch.h"
#include "archive/reading/archive_entries.h"
#include "archive/writing/entry_names.h"
#include "archive/writing/entry_sink.h"
#include "archive/writing/extraction_call.h"
#include "archive/writing/output_folders.h"
#include "platform/folder_handles.h"
#include "platform/thread_sync.h"

namespace archive {

// The threads that the settings give for so many entries to write; 1 when no pool is worth its start.
unsigned pool_size(const ExtractionSettings& settings, std::size_t entries);

class StagingPool {
 public:
  // Writes the entries from `first` on into the destination, which the turns' folders must have entered, the
  // entries before having entered the folders they hold; asks the watch, from its threads, whether to stop. All
  // of its arguments must outlive it.
  StagingPool(const ExtractionCall& call, std::size_t first, const OutputFolders& folders,
              const ExtractionWatch& watch, unsigned threads);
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
  using State = PoolSchedule::State;
  // A folder that a thread made on an entry's way, by its names from the destination.
  struct MadeFolder {
    std::uint32_t id;
    std::vector<std::string> names;
  };
  void write_entries();
  bool copy_ahead(void* handle, const ArchiveEntry& entry, EntrySink& sink) const;
  std::optional<std::string> read_small_entry(void* handle, const ArchiveEntry& entry) const;
  // Into a file made in the folder: `data` when it has been read, or the entry's data read now.
  std::optional<WrittenAhead> write_ahead(void* handle, const ArchiveEntry& entry, const std::string* data,
                                         const platform::Folder& folder) const;
  // Removes a file written ahead that is not taken.
  static void discard(WrittenAhead& ahead);
  // Whether the entry may be placed ahead now: every earlier entry whose path meets its own has had its turn.
  bool may_place_ahead(std::size_t index) const;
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

  const ExtractionCall& call_;
  const std::vector<ArchiveEntry>& entries_;
  const ExtractionWatch& watch_;
  platform::Folder destination_;
  const PathMeetings meetings_;
  std::vector<bool> kept_;  // by folder id: whether a turn entered the folder; touched by the turns alone
  SharedFolders shared_folders_;
  bool unnamed_files_ = false;  // whether the destination's file system has files named after they are written

  PoolSchedule schedule_;
  // By entry: what the thread that wrote it hands to its turn, ordered by the schedule's lock.
  std::vector<WrittenAhead> written_;
  platform::Lock made_lock_;
  std::vector<MadeFolder> made_folders_;  // under made_lock_
  std::atomic<bool> stopping_{false};  // read by the threads between pieces
  std::vector<std::thread> threads_;  // last: they start once everything else is ready
};

}  // namespace archive
