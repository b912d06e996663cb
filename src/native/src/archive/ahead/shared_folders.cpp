/*
 * Gives threads the folder an entry goes into, opening only the part of its way that is not open
 * yet. enter finds the deepest open folder under the lock, then goes down level by level through
 * open_kept, which opens each folder outside the lock. The constructor counts the entries that
 * need each folder and done_with counts them down, so an entry may be done with only once, and
 * only after its folder is no longer used.
 */
#include "archive/ahead/shared_folders.h"

#include <utility>

#include "archive/writing/folder_step.h"

namespace archive {

SharedFolders::SharedFolders(const platform::Folder& destination, const PathMeetings& meetings, std::size_t first,
                             std::size_t most_open)
    : destination_(destination),
      meetings_(meetings),
      most_open_(most_open),
      open_(meetings.folder_count()),
      opening_(meetings.folder_count(), false),
      made_(meetings.folder_count(), false),
      unfinished_(meetings.folder_count(), 0) {
  // Entries a/x and a/b/y give a the count 2 and a/b the count 1.
  for (std::size_t index = first; index < meetings.entry_count(); ++index) {
    for (const std::uint32_t* id = meetings.folders_begin(index); id != meetings.folders_end(index); ++id) {
      ++unfinished_[*id];
    }
  }
}

const platform::Folder* SharedFolders::enter(std::size_t index, const std::vector<std::string>& names,
                                             Missing missing, platform::Folder& spare,
                                             std::vector<std::size_t>& made) {
  const std::uint32_t* ids = meetings_.folders_begin(index);
  const platform::Folder* parent = &destination_;
  std::size_t level = names.size();
  bool parent_made = false;
  {
    // Searched from the deepest level up: for a/b/c with only a open, level stops at 1 and the
    // loop below opens b and c. The pointer outlives the lock because open_ never changes its size
    // and this entry's count keeps the folder open.
    const std::lock_guard<platform::Lock> hold(lock_);
    while (level > 0 && !open_[ids[level - 1]].is_open()) --level;
    if (level > 0) {
      parent = &open_[ids[level - 1]];
      parent_made = made_[ids[level - 1]];
    }
  }
  for (; level < names.size() && parent != nullptr; ++level) {
    parent = open_kept(ids[level], *parent, names[level], level, missing, parent_made, spare, made);
    // open_kept adds this level only when its call made the folder, so the last element tells
    // whether the next parent is new.
    parent_made = !made.empty() && made.back() == level + 1;
  }
  return parent;
}

const platform::Folder* SharedFolders::open_kept(std::uint32_t id, const platform::Folder& parent,
                                                 const std::string& name, std::size_t level, Missing missing,
                                                 bool parent_made, platform::Folder& spare,
                                                 std::vector<std::size_t>& made) {
  {
    std::unique_lock<platform::Lock> hold(lock_);
    // Another thread is making it or opening it, a step far shorter than a sleep and a wake.
    opened_.wait_short(hold, [&] { return !opening_[id]; });
    // The thread waited for may have failed, or kept the folder as its own spare; this thread then
    // opens it for itself.
    if (open_[id].is_open()) return &open_[id];
    opening_[id] = true;
  }
  EnteredFolder entered =
      enter_child(parent, name, parent_made && missing == Missing::make ? Missing::make_first : missing);
  if (entered.made) made.push_back(level + 1);
  platform::Folder child = std::move(entered.folder);
  const platform::Folder* result = nullptr;
  {
    const std::lock_guard<platform::Lock> hold(lock_);
    opening_[id] = false;
    made_[id] = made_[id] || entered.made;
    if (child.is_open() && open_count_ < most_open_) {
      open_[id] = std::move(child);
      ++open_count_;
      result = &open_[id];
    } else if (child.is_open()) {
      // The parent may be spare itself, so the child is opened into a local and replaces it only
      // now.
      spare = std::move(child);
      result = &spare;
    }
  }
  opened_.notify_all();
  return result;
}

// Closed while the other threads write, rather than all at the end: under wine each close is a round trip to
// its server, which a row of them at the end waits for one by one.
void SharedFolders::done_with(std::size_t index) {
  std::vector<platform::Folder> closing;  // closed once the lock is released
  {
    const std::lock_guard<platform::Lock> hold(lock_);
    for (const std::uint32_t* id = meetings_.folders_begin(index); id != meetings_.folders_end(index); ++id) {
      // The count falls even for a folder that is not open, such as one that was held as a spare,
      // or it would never reach zero for a later opening.
      if (--unfinished_[*id] > 0 || !open_[*id].is_open()) continue;
      closing.push_back(std::move(open_[*id]));
      --open_count_;
    }
  }
}

void SharedFolders::share(std::uint32_t id, platform::Folder folder) {
  const std::lock_guard<platform::Lock> hold(lock_);
  // A folder that no counted entry needs would never be closed by done_with and would take up a
  // place under most_open_.
  if (unfinished_[id] == 0 || open_[id].is_open() || !folder.is_open() || open_count_ >= most_open_) return;
  open_[id] = std::move(folder);
  ++open_count_;
}

void SharedFolders::close_all() {
  const std::lock_guard<platform::Lock> hold(lock_);
  for (platform::Folder& folder : open_) folder = platform::Folder();
  open_count_ = 0;
}

}  // namespace archive
