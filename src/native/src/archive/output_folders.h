// Creating the folders that an output path needs.
#pragma once

#include <string>

namespace archive {

// Everything before the last separator; empty when there is none.
std::string parent_folder(const std::string& path);

// The folder path with "/" separators, without "./" and "//" steps, and with parent steps resolved.
std::string normalize_folder_path(const std::string& path);

// Creates the folder and every missing folder above it; true when the last creation succeeded or the
// folder was already there and writable.
bool make_folders(const std::string& path);

// Creates the folders that an output path needs.
void prepare_output_folders(const std::string& output_path);

}  // namespace archive
