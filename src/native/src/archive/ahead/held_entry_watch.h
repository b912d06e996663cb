// What an entry written at its turn tells while the pool's threads hold files ahead of it: the entry's end is
// held until it is over, so that a try that met a limit of the disk, its inodes or the process's descriptors,
// which the files ahead share, can be made again once the pool is gone, and the watch hears of the entry once,
// as from one try.
//
// Thread contract: the turn's alone; the pool's threads ask the call's own watch whether to stop, so only
// should_stop, which passes the question on, meets them there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "archive/extraction_watch.h"

namespace archive {

class HeldEntryWatch : public ExtractionWatch {
 public:
  explicit HeldEntryWatch(ExtractionWatch& watch) : watch_(watch) {}

  void entering(const std::string& name) override;
  // A try again copies the same pieces: only what goes beyond the earlier try's is told.
  void copied(std::uint64_t bytes) override;
  void written(std::size_t record, const std::string& name, std::uint64_t bytes) override;
  void passed_over(std::size_t record, const std::string& name, PassOverReason reason, std::uint64_t bytes) override;
  bool should_stop() const override { return watch_.should_stop(); }
  // The try again does not wait a second time for a file that the first try waited for.
  bool waits_for_held_files() const override { return !tried_again_ && watch_.waits_for_held_files(); }

  // Whether the entry was passed over for a reason that a limit of the system can give.
  bool met_a_limit() const;
  // Before the entry is tried again.
  void try_again();
  // Tells the watch how the entry ended.
  void tell_end();

 private:
  struct End {
    std::size_t record;
    std::string name;
    std::optional<PassOverReason> reason;  // none when written
    std::uint64_t bytes;
  };
  ExtractionWatch& watch_;
  bool entered_ = false;
  bool tried_again_ = false;
  std::uint64_t copied_ = 0;  // in this try
  std::uint64_t told_ = 0;    // in every try
  std::optional<End> end_;
};

}  // namespace archive
