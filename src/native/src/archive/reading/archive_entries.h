// The entries of an archive's central directory: as they are listed, and those of them that are written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/extraction_watch.h"
#include "unzip.h"

namespace archive {

struct ArchiveEntry {
  // Decoded (decoded_entry_name) from the stored name, cut to the longest name that a listing reads;
  // the stored bytes where they are not valid in their encoding.
  std::string name;
  std::uint32_t dos_datetime;
  unz64_file_pos position;
  std::size_t record;  // its place in the directory, from 0
  std::uint64_t size;  // uncompressed, as the record says
  // The rest of the record, as a listing shows it.
  std::uint64_t compressed_size = 0;
  std::uint32_t crc = 0;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::size_t stored_name_size = 0;  // as the record says, uncut
  bool name_decoded = true;
};

// Every record of the central directory in its order, those of empty names included.
std::vector<ArchiveEntry> list_entries(unzFile handle);

// Whether a name is one too long to be looked up: a stored name of 256 bytes or more, which the listing cuts
// to its first 256 bytes.
bool is_too_long_to_look_up(std::size_t stored_name_size);

// The entries to write: each name once, at its first record and with its last record's time; names too
// long to be looked up, names not valid in their encoding and names that are not safe are passed over, and
// told to the watch, as are the later records of a name.
std::vector<ArchiveEntry> entries_to_write(const std::vector<ArchiveEntry>& entries, ExtractionWatch& watch);

// Makes the listed entry the handle's current one.
void go_to_entry(unzFile handle, const ArchiveEntry& entry);

}  // namespace archive
