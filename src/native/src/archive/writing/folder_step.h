// One step down an entry's folders, the same for the turns' chain and for the pool's threads: the child opened
// by its name in the folder above, never through a link, and made where it is missing.
#pragma once

#include <string>

#include "platform/folder_handles.h"

namespace archive {

// Made where missing; with make_first, made before it is looked for, for a parent that this call made, where
// looking first would fail nearly always (someone else making it meanwhile only costs the look after).
enum class Missing { make, make_first, leave };

struct EnteredFolder {
  platform::Folder folder;  // not open when it is no plain folder, or is missing and not made
  bool made = false;        // whether this step made it
};

EnteredFolder enter_child(const platform::Folder& parent, const std::string& name, Missing missing);

}  // namespace archive
