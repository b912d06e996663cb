// Entry-name rules and path composition on raw names: an accepted name breaks none of the refusal rules, and
// its output path stays at or under the destination (output_path_checks.h). The first input byte picks the
// destination, the rest is the entry name.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/writing/entry_names.h"
#include "output_path_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string>& destinations = fuzzing::destinations();
  const std::string& destination = destinations[data[0] % destinations.size()];
  const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (archive::is_safe_entry_name(name)) fuzzing::check_accepted_name(destination, name);
  return 0;
}
