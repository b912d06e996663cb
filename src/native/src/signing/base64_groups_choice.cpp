#include "platform/cpu_features.h"
#include "signing/base64_groups.h"

namespace signing::base64_groups {

Function fastest() {
  // Asked once: the answer cannot change while the process runs.
  static const Function chosen = platform::cpu_has_ssse3() ? ssse3 : portable;
  return chosen;
}

}  // namespace signing::base64_groups
