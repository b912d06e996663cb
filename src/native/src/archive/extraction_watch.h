// What an extraction tells whoever waits on it while it runs, and how it is stopped from outside. The Promise
// surface watches its extractions through one; the synchronous functions use the base, which hears nothing
// and never stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace archive {

// Why an entry was passed over; the Promise surface's report gives each as the text of describe().
enum class PassOverReason {
  name_too_long,
  name_not_decodable,
  unsafe_name,
  repeated_name,
  destination_not_folder,
  folder_not_made,
  name_is_folder,
  read_only_file,
  file_not_replaceable,
  file_not_created,
  file_not_placed,
};

const char* describe(PassOverReason reason);

// Thrown out of the extraction once its watch asks it to stop. No standard exception, so that nothing that
// handles the work's failures takes it for one of them.
struct ExtractionStopped {};

// Records are numbered in the central directory's order, from 0. Every record ends exactly once, written or
// passed over; those passed over for their names end first, even before started().
//
// Thread contract: should_stop is called from every thread of the pool at once, besides the extraction's own,
// so an override answers from state safe to read so (the Promise surface's, an atomic flag). Every other call
// comes from the extraction's thread alone, in order: the pool's threads tell nothing until their entries' turns.
class ExtractionWatch {
 public:
  virtual ~ExtractionWatch() = default;

  // Once the entries to write are known: the directory's number of records, and the bytes those entries hold.
  virtual void started(std::size_t /*records*/, std::uint64_t /*bytes*/) {}
  // An entry whose data its turn is about to copy, by its name as stored: what a big entry's pieces are of.
  virtual void entering(const std::string& /*name*/) {}
  // Each piece of an entry's data as it reaches the entry's file.
  virtual void copied(std::uint64_t /*bytes*/) {}
  // A record that ends, with the bytes that its entry was counted for in started(): those copied or not.
  virtual void written(std::size_t /*record*/, const std::string& /*name*/, std::uint64_t /*bytes*/) {}
  virtual void passed_over(std::size_t /*record*/, const std::string& /*name*/, PassOverReason /*reason*/,
                           std::uint64_t /*bytes*/) {}

  // Asked before each entry and each piece of data, and between the tries of a wait for a file that another
  // handle holds.
  virtual bool should_stop() const { return false; }
  // Whether an entry's file may wait for a file that another handle holds before it is passed over.
  virtual bool waits_for_held_files() const { return true; }
  void stop_if_asked() const {
    if (should_stop()) throw ExtractionStopped();
  }
};

}  // namespace archive
