// Entry-name rules and path composition: an accepted name breaks none of the refusal rules, and the
// composed output path, resolved lexically with both separators, stays at or under the destination. The first input byte picks the
// destination, the rest is the entry name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/writing/entry_names.h"

namespace {

using archive::compose_output_path;
using archive::is_safe_entry_name;

bool accepts(const std::string& name) { return is_safe_entry_name(name); }
std::string compose(const std::string& destination, const std::string& name) {
  return compose_output_path(destination, name);
}

const char* const destinations[] = {"/tmp/out", "out", "C:\\out", "/tmp/out/", "a/b\\c", ""};

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_drive(const std::string& path) {
  const char c = path.empty() ? '\0' : path[0];
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path.size() >= 2 && path[1] == ':';
}

// The bytes between separators, empty ones included.
std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> components;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = begin;
    while (end < path.size() && !is_separator(path[end])) ++end;
    components.push_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  return components;
}

// The components left after "." and empty steps are dropped and each ".." cancels the one before it; a ".."
// with nothing before it to cancel is kept, so it shows up as a step out of the start.
std::vector<std::string> resolve(const std::string& path) {
  std::vector<std::string> components;
  for (const std::string& component : split(path)) {
    if (component == "..") {
      if (components.empty() || components.back() == "..") {
        components.push_back(component);
      } else {
        components.pop_back();
      }
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
  }
  return components;
}

[[noreturn]] void fail(const char* what, const std::string& destination, const std::string& path) {
  std::fprintf(stderr, "%s: destination '%s', output path '%s'\n", what, destination.c_str(), path.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string destination = destinations[data[0] % (sizeof destinations / sizeof destinations[0])];
  const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!accepts(name)) return 0;
  // The refusal rules themselves, read straight off the name.
  if ((!name.empty() && is_separator(name[0])) || has_drive(name) || name.find('\0') != std::string::npos) {
    fail("a rooted name, a drive name or a zero byte accepted", destination, name);
  }
  for (const std::string& component : split(name)) {
    if (component == "..") fail("a \"..\" component accepted", destination, name);
  }

  // The file calls see the path only up to a zero byte.
  std::string path = compose(destination, name);
  path = path.substr(0, path.find('\0'));
  const bool rooted = !path.empty() && is_separator(path[0]);
  if (rooted != (!destination.empty() && is_separator(destination[0])) || has_drive(path) != has_drive(destination)) {
    fail("the output path changes the root", destination, path);
  }
  const std::vector<std::string> base = resolve(destination);
  const std::vector<std::string> resolved = resolve(path);
  if (resolved.size() < base.size()) fail("the output path ends above the destination", destination, path);
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (resolved[i] != base[i]) fail("the output path leaves the destination", destination, path);
  }
  // No destination holds a "..", so one left after resolving is a step out of it.
  for (const std::string& component : resolved) {
    if (component == "..") fail("the output path steps out of the destination", destination, path);
  }
  return 0;
}
