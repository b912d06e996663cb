// Creating the folders that an output path needs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "archive/extraction_watch.h"
#include "common/assertions.h"
#include "platform/folder_handles.h"

namespace archive {

// The folder path with "/" separators, without "./" and "//" steps, and with parent steps resolved.
std::string normalize_folder_path(const std::string& path);

// Creates the folder and every missing folder above it; true when the last creation succeeded or the
// folder was already there and writable.
bool make_folders(const std::string& path);

// The open folders from the destination down to the folder of the entry in hand, for one extraction. Each
// folder below the destination is opened by its name in the folder above, never through a link, and stays
// open while entries go into it; entries of one folder mostly follow one another, so the part of the chain
// that two entries share is kept from one to the next.
class OutputFolders {
 public:
  // Touches nothing until the destination is opened or an entry needs it.
  explicit OutputFolders(std::string destination) : destination_(std::move(destination)) {}

  enum class Destination { opened, not_a_folder, cannot_be_made };
  // Makes the destination where missing and opens it, links on the way followed; the first enter starts
  // from it. What is at the path tells a destination that is there but no folder from one that cannot be made.
  Destination open_destination();

  // Opens the folders below the destination (made first where missing, the destination too when it is not
  // open); false when one cannot be made or is no plain folder (a file, a link). With look_again, nothing
  // kept from the entries before is relied on: a folder may have been removed since.
  bool enter(const std::vector<std::string>& names, bool look_again);

  // Why the last enter failed: the destination itself (opened again, and no folder any more), or a folder
  // below it.
  PassOverReason refusal() const {
    return root_.is_open() ? PassOverReason::folder_not_made : PassOverReason::destination_not_folder;
  }

  // Whether the last enter relied on folders kept from the entries before.
  bool remembered() const { return remembered_; }

  // The folders entered, from the destination (0) to the innermost (depth()).
  std::size_t depth() const { return chain_.size(); }
  const platform::Folder& at(std::size_t level) const {
    ADDON_ASSERT(level <= depth());
    return level == 0 ? root_ : chain_[level - 1].folder;
  }
  // The name of a folder entered below the destination (level 1 to depth()).
  const std::string& name_at(std::size_t level) const {
    ADDON_ASSERT(level >= 1 && level <= depth());
    return chain_[level - 1].name;
  }

 private:
  void forget_made_from(std::size_t level);

  struct Link {
    std::string name;
    platform::Folder folder;
    bool made;  // by this call
  };
  std::string destination_;
  platform::Folder root_;
  std::vector<Link> chain_;
  bool remembered_ = false;
  bool entered_ = false;  // whether an enter came before: the destination opened ahead of it is no memory
};

}  // namespace archive
