// The folders that the pool's threads place entries into: each opened once, by its name in the one above and
// never through a link, and then shared by every thread, so that the threads' entries, which take turns
// between folders, do not open them again and again.
//
// Thread contract: enter and done_with are called from every thread of the pool at once. One lock guards the
// open folders and their counts; a thread that meets a folder another is opening waits for it rather than
// opening it twice. A folder handed out stays open and unchanged until its entries are done with, so it is used
// outside the lock. share comes before the threads start, close_all after they are joined.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "archive/ahead/path_meetings.h"
#include "archive/writing/folder_step.h"
#include "platform/folder_handles.h"
#include "platform/thread_sync.h"

namespace archive {

class SharedFolders {
 public:
  // For the entries from `first` on, keeping at most `most_open` folders open at once. All arguments must
  // outlive it.
  SharedFolders(const platform::Folder& destination, const PathMeetings& meetings, std::size_t first,
                std::size_t most_open);

  // The folder at the end of the entry's way, every folder on it made where missing with Missing::make, the
  // levels (from 1) of those this call made added to `made`; null when one is no plain folder, or is missing
  // and not made. A folder beyond those kept open is held by `spare`.
  const platform::Folder* enter(std::size_t index, const std::vector<std::string>& names, Missing missing,
                                platform::Folder& spare, std::vector<std::size_t>& made);

  // After a thread has done with the entry, whatever became of it: closes the folders on its way that no entry
  // left to a thread has on its way. The folders of an entry that no thread takes stay open until close_all.
  void done_with(std::size_t index);

  // Before any thread enters: the folder kept under the id is this one, already open, rather than the one its
  // name leads to when a thread first needs it. Nothing happens for a folder that no entry left to a thread
  // has on its way.
  void share(std::uint32_t id, platform::Folder folder);

  // Closes every folder, which Windows would otherwise keep from being removed.
  void close_all();

 private:
  const platform::Folder& destination_;
  const PathMeetings& meetings_;
  const std::size_t most_open_;
  // Opens the child of the parent and keeps it under the id, unless another thread is opening it already,
  // which is then waited for; false when the folder cannot be had.
  const platform::Folder* open_kept(std::uint32_t id, const platform::Folder& parent, const std::string& name,
                                    std::size_t level, Missing missing, bool parent_made, platform::Folder& spare,
                                    std::vector<std::size_t>& made);

  platform::Lock lock_;
  platform::Signal opened_;
  std::vector<platform::Folder> open_;  // by folder id; an open one stays as it is until done with
  std::vector<bool> opening_;            // by folder id: a thread is opening it
  std::vector<bool> made_;               // by folder id: a thread made it
  std::vector<std::size_t> unfinished_;  // by folder id: entries with it on their way that no thread is done with
  std::size_t open_count_ = 0;
};

}  // namespace archive
