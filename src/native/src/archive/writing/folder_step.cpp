#include "archive/writing/folder_step.h"

#include <utility>

namespace archive {

EnteredFolder enter_child(const platform::Folder& parent, const std::string& name, Missing missing) {
  platform::Folder child;
  if (missing != Missing::make_first) {
    child = parent.open_child(name);
    if (child.is_open() || missing == Missing::leave) return {std::move(child), false};
  }
  child = parent.make_child(name);
  if (child.is_open()) return {std::move(child), true};
  // A creation that fails may have met the same folder, made a moment before on another thread.
  return {parent.open_child(name), false};
}

}  // namespace archive
