// What the system gives the process besides paths and files: its processors, how many more files it may
// open, how many writers its file system serves, and random numbers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A number from the system's random source, which nothing outside the process can predict.
std::uint32_t random_number();

// How many threads writing files at once the file system serves to good effect: more gain nothing.
unsigned file_writers_served();

// The processors this process may run on (its affinity), as Node's os.availableParallelism() counts them; at
// least 1.
unsigned usable_processors();

// How many more files and folders the process may hold open at once, as far as the system limits them.
std::size_t spare_open_files();

}  // namespace platform
