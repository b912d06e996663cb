/*
 * Turns each reason for passing an entry over into fixed text, returned as a string literal that
 * the caller neither frees nor outlives.
 */
#include "archive/extraction_watch.h"

namespace archive {

const char* describe(PassOverReason reason) {
  // Without a default label, compilers can warn when a new reason has no text here.
  switch (reason) {
    case PassOverReason::name_too_long: return "name too long";
    case PassOverReason::name_not_decodable: return "name not valid in its encoding";
    case PassOverReason::unsafe_name: return "name leaves the destination";
    case PassOverReason::repeated_name: return "same name as an earlier entry";
    case PassOverReason::destination_not_folder: return "destination is not a folder";
    case PassOverReason::folder_not_made: return "folder cannot be made";
    case PassOverReason::name_is_folder: return "name is a folder";
    case PassOverReason::read_only_file: return "existing read-only file";
    case PassOverReason::file_not_replaceable: return "existing file cannot be replaced";
    case PassOverReason::file_not_created: return "file cannot be created";
    case PassOverReason::file_not_placed: return "file cannot be moved into place";
  }
  // Reached only by a value that matches none of the cases, so the result is never null.
  return "passed over";
}

}  // namespace archive
