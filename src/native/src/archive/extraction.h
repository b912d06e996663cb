// The common routine of the two extraction functions.
#pragma once

#include <string>
#include <utility>

#include "archive/extraction_settings.h"
#include "archive/extraction_watch.h"
#include "archive/fixed_path.h"
#include "common/secret_text.h"

namespace archive {

// Paths arrive fixed on the calling thread; the password reaches the archive reader unchanged. Returns the
// extractor's result; failures are thrown as std::exception whose message is the text for the script caller.
// The watch hears of the extraction and may stop it.
bool extract_archive(const FixedPath& archive_path, const FixedPath& destination, common::SecretText password,
                     ExtractionWatch& watch, const ExtractionSettings& settings = {});
inline bool extract_archive(const std::string& archive_path, const std::string& destination,
                            common::SecretText password) {
  ExtractionWatch unwatched;
  return extract_archive(FixedPath(archive_path), FixedPath(destination), std::move(password), unwatched);
}

}  // namespace archive
