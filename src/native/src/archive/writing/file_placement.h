// Where and whether a written file takes its entry's name: the one rule for the entries written at their turns
// and for those written ahead of them on the pool's threads.
#pragma once

#include <optional>
#include <string>

#include "archive/extraction_watch.h"
#include "platform/folder_handles.h"

namespace archive {

// Why nothing may be written under the name in the folder, where `there` is what stands under it (nothing, for
// a file placed only where nothing is): a folder, or a file the process may not write. The one rule that every
// way of writing an entry asks, before its data is read where it can be.
std::optional<PassOverReason> refusal_of_name(const platform::Folder& folder, const std::string& name,
                                              const platform::PathStatus& there);

// What may stand under the name when the file is put there.
enum class Over {
  nothing,   // only a free name takes it: the pool's threads place ahead of the turn so, touching no one's file
  anything,  // what is there is replaced
};

enum class Placed { placed, not_closed, not_moved };

// Puts the file, written and given its times, still open, under the name in the folder and closes it. The file
// was made in written_folder under written_name, or without a name where written_name is empty. Where nothing is
// under the name, the file is named there or moved through its handle; over something else it is closed, and
// moved over it by name, beside which an unnamed file is named first. A close that fails takes the file away
// again. With Over::nothing and the name taken, the file stays where it was (closed when it had a name) and
// not_moved is given. A move that waits for a file that another handle holds ends early once `stopping` says so.
Placed place_file(platform::WritableFile& file, const platform::Folder& written_folder,
                  const std::string& written_name, const platform::Folder& folder, const std::string& name, Over over,
                  const platform::Stopping& stopping);

}  // namespace archive
