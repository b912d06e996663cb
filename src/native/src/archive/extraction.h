// The common routine of the two extraction functions.
#pragma once

#include <string>

#include "common/secret_text.h"

namespace archive {

// Paths arrive as UTF-8 and are converted to the platform's narrow form; the password reaches the
// archive reader unchanged. Returns the extractor's result; failures are thrown as std::exception
// whose message is the text for the script caller.
bool extract_archive(const std::string& archive_path, const std::string& destination, common::SecretText password);

}  // namespace archive
