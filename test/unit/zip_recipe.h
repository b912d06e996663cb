// The C++ side of test/fixtures/zip-recipe.py, which the script tests' fixtures share: archives made from a
// recipe, damage done by named changes, and where an archive's structures lie. ctest runs the tests from the
// checkout's root, where the script is found.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include <json/reader.h>
#include <json/value.h>

namespace zip_recipe {

inline const char script[] = "test/fixtures/zip-recipe.py";

// One word of a shell command line, whatever it holds.
inline std::string quoted(const std::string& text) {
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// Makes the archive from the recipe's entries, or changes it in place when the recipe has none (the JSON text
// of the recipe; its form is in the script's header).
inline void apply(const std::string& archive, const std::string& recipe) {
  const std::string command = std::string("python3 ") + script + " " + quoted(archive) + " " + quoted(recipe);
  ASSERT_EQ(std::system(command.c_str()), 0) << recipe;
}

struct PipeCloser {
  void operator()(std::FILE* pipe) const { pclose(pipe); }
};

// The archive's end record, central directory and records, as the script reads them.
inline Json::Value layout(const std::string& archive) {
  const std::string command = std::string("python3 ") + script + " --layout " + quoted(archive);
  std::string text;
  {
    const std::unique_ptr<std::FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    if (!pipe) return Json::Value();
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) text.append(buffer, got);
  }
  Json::Value shape;
  std::istringstream in(text);
  std::string errors;
  EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &shape, &errors)) << archive << ": " << errors;
  return shape;
}

}  // namespace zip_recipe
