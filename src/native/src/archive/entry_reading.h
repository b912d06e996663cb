// One entry's bytes into memory, as extraction would write them to its file.
#pragma once

#include <cstdint>
#include <string>

#include "archive/extraction_settings.h"
#include "archive/extraction_watch.h"
#include "archive/fixed_path.h"
#include "common/secret_text.h"

namespace archive {

// The data of the first record named `name` (its bytes as stored) in the archive at the path, decrypted
// with the password where the entry is encrypted and checked against its CRC. Before any of its data is read,
// it is refused when no record has that name, when extraction would not write the name (too long to be
// looked up, or reaching outside the destination), when it is a folder entry, or when its declared size
// passes max_bytes. The room taken grows with the data and never passes the declared size: data beyond it
// fails as data short of it does, with the closing message for a CRC mismatch. The other failures are
// extraction's, the wrong password's included. The watch hears of each piece and may stop the reading before
// any (ExtractionStopped).
std::string read_entry(const FixedPath& archive_path, const std::string& name, const common::SecretText& password,
                       std::uint64_t max_bytes, ExtractionWatch& watch, const ExtractionSettings& settings = {});

}  // namespace archive
