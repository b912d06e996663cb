// What an extraction may be told besides its archive, destination and password.
#pragma once

#include <cstddef>
#include <cstdint>

namespace archive {

// The defaults are the product's; tests and fuzzing lower them to reach with small archives what the product
// does only with big ones.
struct ExtractionSettings {
  // From this much encrypted data on, an entry is decrypted on a second thread while it is inflated. A thread
  // takes some 50 microseconds to start and join in Linux but nearly 2 ms under wine, while decrypting 1 MiB
  // takes about 8 ms: below that the gain would be lost in the 32-bit Windows host.
  std::uint64_t read_ahead_threshold = std::uint64_t{1} << 20;
  // Threads that write entries ahead of their turn: 0 takes one per processor the process may use (its
  // affinity), at most what the file system serves (8 on Linux, 4 on Windows), for archives of pool_threshold
  // entries or more; 1 writes every entry on the calling thread alone.
  unsigned threads = 0;
  // With threads 0, fewer entries than this are all written on the calling thread, where starting threads
  // (nearly 2 ms each under wine) would cost more than they save.
  std::size_t pool_threshold = 32;
  // With more than one thread, the overlap check reads the entries' local headers on a thread for each so many
  // of them: under wine a thread's start and its own opening of the archive take as long as reading about
  // 3000 headers, while on Linux threads gain little below that.
  std::size_t headers_per_reader = 2048;
};

}  // namespace archive
