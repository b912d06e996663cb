#include "archive/ahead/staging_pool.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "archive/reading/open_archive.h"
#include "archive/writing/entry_copy.h"
#include "archive/writing/entry_names.h"
#include "archive/writing/file_placement.h"
#include "archive/writing/folder_step.h"
#include "archive/writing/memory_sink.h"
#include "archive/writing/output_file.h"
#include "platform/system_resources.h"

namespace archive {
namespace {

// Entries of at most this many bytes are read whole before their files are made: as much as an output file
// buffers before its first write.
constexpr std::uint64_t small_entry_bytes = 65536;
// Entries a thread may run ahead of the turn, for each thread: enough that none waits on one slow entry,
// few enough that the files written ahead stay a handful.
constexpr std::size_t entries_ahead_per_thread = 4;
// The data written ahead stays within this, so that big entries do not fill the disk with files that a failure
// would remove again; an entry bigger than that alone waits until nothing else is ahead.
constexpr std::uint64_t most_bytes_ahead = std::uint64_t{64} << 20;

// What a thread writing ahead tells: nothing, since the entry's turn tells it; it only asks to stop.
class AheadWatch : public ExtractionWatch {
 public:
  explicit AheadWatch(std::function<bool()> stopping) : stopping_(std::move(stopping)) {}
  bool should_stop() const override { return stopping_(); }

 private:
  std::function<bool()> stopping_;
};

// Whether a file without a name can be made in the folder and named there: the file system must have such
// files, and /proc must be there to name them.
bool names_unnamed_files(const platform::Folder& folder) {
  platform::WritableFile file = folder.create_unnamed_file();
  const std::string name = temporary_name();
  if (!folder.link_file(file, name)) return false;
  folder.remove_file(name);
  return true;
}

// The open files and folders the pool may hold: half of what the process can spare, the other half left to the
// turns and to the application, so that no open of theirs fails for the pool's.
std::size_t pool_share_of_open_files() { return platform::spare_open_files() / 2; }

// Each thread holds the files of its part of the window, and a folder beyond those kept open; the folders kept
// open for every thread take the other half of the share.
constexpr std::size_t open_files_per_thread = entries_ahead_per_thread + 2;
std::size_t most_open_folders() { return std::min<std::size_t>(256, pool_share_of_open_files() / 2); }

std::vector<std::uint64_t> sizes_of(const std::vector<ArchiveEntry>& entries) {
  std::vector<std::uint64_t> sizes;
  sizes.reserve(entries.size());
  for (const ArchiveEntry& entry : entries) sizes.push_back(entry.size);
  return sizes;
}

}  // namespace

unsigned pool_size(const ExtractionSettings& settings, std::size_t entries) {
  if (entries < 2) return 1;
  const std::size_t affordable = pool_share_of_open_files() / 2 / open_files_per_thread;
  std::size_t threads = settings.threads;
  if (threads == 0) {
    if (entries < settings.pool_threshold) return 1;
    threads = std::min(platform::usable_processors(), platform::file_writers_served());
  }
  threads = std::min({threads, entries, affordable});
  return threads < 2 ? 1 : static_cast<unsigned>(threads);
}

StagingPool::StagingPool(const ExtractionCall& call, std::size_t first, const OutputFolders& folders,
                         const ExtractionWatch& watch, unsigned threads)
    : call_(call),
      entries_(call.entries),
      watch_(watch),
      destination_(folders.at(0).duplicate()),
      meetings_(entries_),
      kept_(meetings_.folder_count(), false),
      shared_folders_(destination_, meetings_, first, most_open_folders()),
      schedule_(sizes_of(entries_), first, entries_ahead_per_thread * threads, most_bytes_ahead, threads),
      written_(entries_.size()) {
  keep_entered(folders);
  share_entered(folders);
  // Entries that no thread writes are written at their turns.
  if (!destination_.is_open()) return;
  unnamed_files_ = names_unnamed_files(destination_);
  try {
    for (unsigned count = 0; count < threads; ++count) threads_.emplace_back([this] { write_entries(); });
  } catch (...) {
    // Fewer threads: the turns write what they do not.
  }
}

StagingPool::~StagingPool() {
  stopping_ = true;
  schedule_.stop();
  for (std::thread& thread : threads_) thread.join();
  for (std::size_t index = 0; index < schedule_.size(); ++index) {
    if (schedule_.state(index) == State::placed) remove_placed(index, written_[index]);
    if (schedule_.state(index) == State::written) discard(written_[index]);
  }
  written_.clear();
  shared_folders_.close_all();
  remove_made_folders();
}

// An unnamed file goes as it is closed; a named one is closed first, as Windows removes no file that its
// handle keeps from delete sharing.
void StagingPool::discard(WrittenAhead& ahead) {
  ahead.file.close();
  if (!ahead.name.empty()) ahead.folder.remove_file(ahead.name);
  ahead.folder = platform::Folder();  // Windows removes no folder that is held open
}

bool StagingPool::stopping() const { return stopping_.load() || watch_.should_stop(); }

platform::Folder StagingPool::walk_to(const std::vector<std::string>& names, std::size_t count) const {
  platform::Folder folder = enter_child(destination_, names.at(0), Missing::leave).folder;
  for (std::size_t level = 1; level < count && folder.is_open(); ++level) {
    folder = enter_child(folder, names[level], Missing::leave).folder;
  }
  return folder;
}

void StagingPool::remove_placed(std::size_t index, const WrittenAhead& ahead) const {
  const EntryPath path = split_entry_name(entries_[index].name);
  if (path.file.empty()) return;  // a folder entry leaves its folders to remove_made_folders
  if (path.folders.empty()) {
    destination_.remove_file_of(path.file, ahead.placed);
    return;
  }
  const platform::Folder folder = walk_to(path.folders, path.folders.size());
  if (folder.is_open()) folder.remove_file_of(path.file, ahead.placed);
}

// The deepest first, each once the files in it are gone; a folder that holds anything else stays.
void StagingPool::remove_made_folders() {
  std::stable_sort(made_folders_.begin(), made_folders_.end(),
                   [](const MadeFolder& a, const MadeFolder& b) { return a.names.size() > b.names.size(); });
  for (const MadeFolder& made : made_folders_) {
    if (kept_[made.id]) continue;
    if (made.names.size() == 1) {
      destination_.remove_child(made.names[0]);
      continue;
    }
    const platform::Folder parent = walk_to(made.names, made.names.size() - 1);
    if (parent.is_open()) parent.remove_child(made.names.back());
  }
}

template <typename Visit>
void StagingPool::visit_entered(const OutputFolders& folders, Visit&& visit) const {
  std::string spelling;
  for (std::size_t level = 1; level <= folders.depth(); ++level) {
    if (level > 1) spelling += '/';
    spelling += folders.name_at(level);
    const std::size_t id = meetings_.folder_id(spelling);
    if (id != PathMeetings::none) visit(static_cast<std::uint32_t>(id), folders.at(level));
  }
}

void StagingPool::keep_entered(const OutputFolders& folders) {
  visit_entered(folders, [this](std::uint32_t id, const platform::Folder&) { kept_[id] = true; });
}

// The threads go on in the folders the turns have entered, which another process may have moved since: a name
// would lead them elsewhere, or make a folder anew beside the moved one.
void StagingPool::share_entered(const OutputFolders& folders) {
  visit_entered(folders, [this](std::uint32_t id, const platform::Folder& folder) {
    shared_folders_.share(id, folder.duplicate());
  });
}

bool StagingPool::place(std::size_t index, const ArchiveEntry& entry, OutputFolders& folders,
                        ExtractionWatch& watch) {
  const State state = schedule_.take(index);
  if (state == State::not_written) return false;
  const EntryPath path = split_entry_name(entry.name);
  if (state == State::placed) {
    for (const std::uint32_t* id = meetings_.folders_begin(index); id != meetings_.folders_end(index); ++id) {
      kept_[*id] = true;
    }
    if (!path.file.empty()) watch.copied(entry.size);
    watch.written(entry.record, entry.name, entry.size);
    return true;
  }
  WrittenAhead ahead = std::move(written_[index]);
  const bool entered = folders.enter(path.folders, false);
  keep_entered(folders);
  if (entered) {
    const platform::Folder& folder = folders.at(folders.depth());
    // A name that refuses the entry is left to the serial way, which tells why, and so is a file that another
    // handle holds, which the serial way waits for: the entry waits once.
    if (!refusal_of_name(folder, path.file, folder.child_status(path.file)) &&
        place_file(ahead.file, ahead.folder, ahead.name, folder, path.file, Over::anything, [] { return true; }) ==
            Placed::placed) {
      watch.copied(entry.size);
      watch.written(entry.record, entry.name, entry.size);
      return true;
    }
  }
  discard(ahead);
  return false;
}

bool StagingPool::may_place_ahead(std::size_t index) const {
  const std::size_t awaited = meetings_.awaited(index);
  return (awaited == PathMeetings::none || awaited < schedule_.ended()) && !stopping();
}

void StagingPool::note_made(std::size_t index, const EntryPath& path, const std::vector<std::size_t>& made) {
  if (made.empty()) return;
  const std::uint32_t* ids = meetings_.folders_begin(index);
  const std::lock_guard<platform::Lock> hold(made_lock_);
  for (const std::size_t level : made) {
    made_folders_.push_back({ids[level - 1], {path.folders.begin(), path.folders.begin() + level}});
  }
}

StagingPool::Ahead StagingPool::write_and_place(void* handle, std::size_t index,
                                                std::optional<WrittenAhead>& written) {
  const ArchiveEntry& entry = entries_[index];
  const EntryPath path = split_entry_name(entry.name);
  // A small entry is read before its folder is entered and its file made: threads writing the files of one
  // folder then meet less on it, and an entry that fails makes no file.
  std::optional<std::string> data;
  if (!path.file.empty() && entry.size <= small_entry_bytes) {
    data = read_small_entry(handle, entry);
    if (!data) return Ahead::left;
  }
  // Asked once the data is read, so that more entries find their earlier meetings over. Folders are made only
  // for an entry that may be placed now; one whose earlier meetings are still to come is written only into a
  // folder that is there.
  const bool may_place = may_place_ahead(index);
  platform::Folder spare;
  std::vector<std::size_t> made;
  const platform::Folder* folder =
      shared_folders_.enter(index, path.folders, may_place ? Missing::make : Missing::leave, spare, made);
  note_made(index, path, made);
  if (folder == nullptr) return Ahead::left;
  if (path.file.empty()) return may_place ? Ahead::placed : Ahead::left;  // a folder entry ends at its folder
  written = write_ahead(handle, entry, data ? &*data : nullptr, *folder);
  if (!written) return Ahead::left;
  Ahead ahead = Ahead::written;
  try {
    if (may_place_ahead(index)) ahead = place_ahead(*folder, path.file, *written);
  } catch (...) {
    written->file.close();
    if (!written->name.empty()) folder->remove_file(written->name);
    written.reset();
    throw;
  }
  if (ahead != Ahead::placed && !written->name.empty()) {
    // Its folder is held until the file is taken or removed: the shared one may be closed before.
    written->folder = folder == &spare ? std::move(spare) : folder->duplicate();
    if (!written->folder.is_open()) {
      written->file.close();
      folder->remove_file(written->name);
      return Ahead::left;
    }
    if (ahead == Ahead::left) discard(*written);
  }
  return ahead;
}

// Where the file's place is free and the one rule refuses no free name, the file is named or moved there as at
// its turn; anything else leaves it to the turn.
StagingPool::Ahead StagingPool::place_ahead(const platform::Folder& folder, const std::string& name,
                                            WrittenAhead& written) const {
  if (refusal_of_name(folder, name, platform::PathStatus{})) return Ahead::written;
  written.placed = written.file.identity();
  switch (place_file(written.file, folder, written.name, folder, name, Over::nothing, [this] { return stopping(); })) {
    case Placed::placed: return Ahead::placed;
    case Placed::not_moved: return Ahead::written;
    case Placed::not_closed: break;
  }
  return Ahead::left;
}

void StagingPool::write_entries() {
  const std::unique_ptr<OpenArchive> archive = open_archive(call_.archive_file);
  if (!archive->handle) return;
  while (const std::optional<std::size_t> claimed = schedule_.claim()) {
    const std::size_t index = *claimed;
    std::optional<WrittenAhead> written;
    Ahead ahead = Ahead::left;
    try {
      ahead = write_and_place(archive->handle.get(), index, written);
    } catch (...) {
      ahead = Ahead::left;  // out of memory: left to the turn
    }
    if (written) written_[index] = std::move(*written);
    schedule_.finish(index, ahead == Ahead::placed    ? State::placed
                            : ahead == Ahead::written ? State::written
                                                      : State::not_written);
    try {
      shared_folders_.done_with(index);
    } catch (...) {
      // Out of memory: the folders stay open until the rest are closed at the end.
    }
  }
}

// Whatever fails here is left to the entry's turn, which meets the same failure where the serial call does.
bool StagingPool::copy_ahead(void* handle, const ArchiveEntry& entry, EntrySink& sink) const {
  try {
    go_to_entry(handle, entry);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    AheadWatch watch([this] { return stopping(); });
    return copy_entry(handle, info, entry, call_, sink, watch);
  } catch (...) {
    return false;
  }
}

std::optional<std::string> StagingPool::read_small_entry(void* handle, const ArchiveEntry& entry) const {
  MemorySink sink(entry.size, entry.name);
  if (!copy_ahead(handle, entry, sink)) return std::nullopt;
  return sink.take();
}

// A small entry's data, read whole and checked before, goes into its file in one write.
std::optional<StagingPool::WrittenAhead> StagingPool::write_ahead(void* handle, const ArchiveEntry& entry,
                                                                  const std::string* data,
                                                                  const platform::Folder& folder) const {
  // A staged file stays open at its commit, which moves nothing and so waits for no one.
  try {
    StagedFile staged;
    if (unnamed_files_) staged.file = open_unnamed_staged_file(folder);
    if (!staged.file) staged = open_staged_file(folder);
    if (!staged.file) return std::nullopt;
    if (data == nullptr) {
      if (!copy_ahead(handle, entry, *staged.file)) return std::nullopt;
    } else if (!staged.file->write(data->data(), data->size()) ||
               staged.file->commit(entry.dos_datetime, ExtractionWatch()) != EntrySink::CommitResult::committed) {
      return std::nullopt;
    }
    return WrittenAhead{{}, std::move(staged.name), staged.file->release_open(), {}};
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace archive
