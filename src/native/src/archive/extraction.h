// The common routine of the two extraction functions.
#pragma once

#include <string>

namespace archive {

// Paths arrive as UTF-8 and are converted to the platform's narrow form; the password reaches the
// archive reader unchanged. Returns the extractor's result; failures are thrown as std::exception
// whose message is the text for the script caller.
bool extract_archive(const std::string& archive_path, const std::string& destination,
                     const std::string& password);

// The fixed part of the built-in archive password: prefix then core.
std::string builtin_password_texts();

}  // namespace archive
