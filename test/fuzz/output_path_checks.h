// What the name fuzz targets check of a name that the rules accept: it breaks none of the refusal rules, read
// straight off the name, and its output path, resolved lexically with both separators, stays at or under the
// destination. A finding is reported by aborting, which libFuzzer keeps.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/writing/entry_names.h"
#include "platform/paths.h"

namespace fuzzing {

inline bool is_separator(char c) { return c == '/' || c == '\\'; }

inline bool has_drive(const std::string& path) {
  const char c = path.empty() ? '\0' : path[0];
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path.size() >= 2 && path[1] == ':';
}

// The bytes between separators, empty ones included.
inline std::vector<std::string> split(const std::string& path) {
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
inline std::vector<std::string> resolve(const std::string& path) {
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

[[noreturn]] inline void fail_path(const char* what, const std::string& destination, const std::string& path) {
  std::fprintf(stderr, "%s: destination '%s', output path '%s'\n", what, destination.c_str(), path.c_str());
  std::abort();
}

// Aborts when a name that is_safe_entry_name accepts, joined to the destination, could leave it.
inline void check_accepted_name(const std::string& destination, const std::string& name) {
  if ((!name.empty() && is_separator(name[0])) || has_drive(name) || name.find('\0') != std::string::npos) {
    fail_path("a rooted name, a drive name or a zero byte accepted", destination, name);
  }
  for (const std::string& component : split(name)) {
    if (component == "..") fail_path("a \"..\" component accepted", destination, name);
    // Windows drops each component's trailing dots and spaces, which could leave nothing, or "." or "..".
    if (platform::drops_trailing_dots_and_spaces() && !component.empty() && component != "." &&
        component.find_first_not_of(". ") == std::string::npos) {
      fail_path("a component of dots and spaces accepted", destination, name);
    }
  }

  // The file calls see the path only up to a zero byte.
  std::string path = archive::compose_output_path(destination, name);
  path = path.substr(0, path.find('\0'));
  const bool rooted = !path.empty() && is_separator(path[0]);
  if (rooted != (!destination.empty() && is_separator(destination[0])) || has_drive(path) != has_drive(destination)) {
    fail_path("the output path changes the root", destination, path);
  }
  const std::vector<std::string> base = resolve(destination);
  const std::vector<std::string> resolved = resolve(path);
  if (resolved.size() < base.size()) fail_path("the output path ends above the destination", destination, path);
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (resolved[i] != base[i]) fail_path("the output path leaves the destination", destination, path);
  }
  // No destination holds a "..", so one left after resolving is a step out of it.
  for (const std::string& component : resolved) {
    if (component == "..") fail_path("the output path steps out of the destination", destination, path);
  }
}

// The destinations that the first input byte picks among.
inline const std::vector<std::string>& destinations() {
  static const std::vector<std::string> all = {"/tmp/out", "out", "C:\\out", "/tmp/out/", "a/b\\c", ""};
  return all;
}

}  // namespace fuzzing
