#include "platform/cpu_features.h"
#include "signing/sha1_compression.h"

namespace signing::sha1_compression {

Function fastest() {
  // Asked once: the answer cannot change while the process runs.
  static const Function chosen = platform::cpu_has_sha_extensions() ? sha_extensions : portable;
  return chosen;
}

}  // namespace signing::sha1_compression
