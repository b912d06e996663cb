#include "archive/writing/file_placement.h"

#include "archive/writing/output_file.h"

namespace archive {
namespace {

// After a move that did not wait for the close: a close that fails leaves no file under the name, as the move
// that waits for it would not have placed one.
Placed close_placed(platform::WritableFile& file, const platform::Folder& folder, const std::string& name) {
  if (file.close()) return Placed::placed;
  folder.remove_file(name);
  return Placed::not_closed;
}

Placed as_placed(platform::Folder::Placement placement) {
  switch (placement) {
    case platform::Folder::Placement::placed: return Placed::placed;
    case platform::Folder::Placement::not_closed: return Placed::not_closed;
    case platform::Folder::Placement::not_moved: break;
  }
  return Placed::not_moved;
}

Placed place_unnamed_file(platform::WritableFile& file, const platform::Folder& folder, const std::string& name,
                          Over over, const platform::Stopping& stopping) {
  if (folder.link_file(file, name)) return close_placed(file, folder, name);
  if (over == Over::nothing) return Placed::not_moved;
  // Named beside its place first, then moved over what is there, as a named file is.
  const std::optional<std::string> beside = make_under_temporary_name(
      folder, [&](const std::string& candidate) { return folder.link_file(file, candidate); });
  if (!beside) return Placed::not_moved;
  const Placed placed = as_placed(folder.close_and_move(file, *beside, folder, name, stopping));
  if (placed != Placed::placed) folder.remove_file(*beside);
  return placed;
}

}  // namespace

std::optional<PassOverReason> refusal_of_name(const platform::Folder& folder, const std::string& name,
                                              const platform::PathStatus& there) {
  if (there.is_folder) return PassOverReason::name_is_folder;
  if (there.is_regular_file && !folder.can_write_child(name)) return PassOverReason::read_only_file;
  return std::nullopt;
}

Placed place_file(platform::WritableFile& file, const platform::Folder& written_folder,
                  const std::string& written_name, const platform::Folder& folder, const std::string& name, Over over,
                  const platform::Stopping& stopping) {
  if (written_name.empty()) return place_unnamed_file(file, folder, name, over, stopping);
  if (&written_folder == &folder && written_name == name) return file.close() ? Placed::placed : Placed::not_closed;
  // Through its handle, the file is not opened again by its name.
  if (folder.move_open_file(file, name)) return close_placed(file, folder, name);
  if (over == Over::nothing) {
    if (!file.close()) return Placed::not_closed;
    return written_folder.move_to_new_name(written_name, folder, name, stopping) ? Placed::placed : Placed::not_moved;
  }
  return as_placed(written_folder.close_and_move(file, written_name, folder, name, stopping));
}

}  // namespace archive
