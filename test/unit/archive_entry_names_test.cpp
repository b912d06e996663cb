/*
 * Checks the text rules that turn an archive's entry name into an output path, with tables of
 * names that each rule must accept or refuse. The rules are separate: "..." passes
 * is_safe_entry_name, yet is found by names_component_dropped_to_nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "archive/writing/entry_names.h"

namespace {

using archive::compose_output_path;
using archive::is_safe_entry_name;
using archive::names_windows_special_file;

// The slash is added even after a destination that ends in one, giving "out//x.txt". An empty
// destination adds none, since "/a.txt" would be an absolute path.
TEST(ComposeOutputPath, JoinsWithSlashOrUsesTheNameAlone) {
  struct Case {
    const char* destination;
    const char* name;
    const char* expected;
  };
  for (const Case c : {Case{"", "a.txt", "a.txt"}, Case{"C:\\out", "a/b/c.txt", "C:\\out/a/b/c.txt"},
                       Case{"out/", "x.txt", "out//x.txt"}, Case{"out\\", "docs/", "out\\/docs/"}}) {
    EXPECT_EQ(compose_output_path(c.destination, c.name), c.expected) << c.destination << " + " << c.name;
  }
}

// The empty name is among them: it names the destination itself.
TEST(IsSafeEntryName, RefusesEveryFormThatLeavesTheDestination) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after an embedded NUL; from a plain literal the string would end
  // there and the test would see only "good2.txt".
  for (const std::string name :
       {""s, "../x.txt"s, "a/../../x.txt"s, "/x.txt"s, "\\x.txt"s, "//server/x.txt"s, "C:/x.txt"s, "c:x"s, "z:\\x"s,
        "a\\..\\x"s, "a/..\\..\\x"s, ".."s, "../"s, "a/.."s, "good2.txt\0../../evil.txt"s, "a\0"s}) {
    EXPECT_FALSE(is_safe_entry_name(name)) << name;
  }
}

// Dots are refused only as a whole ".." component, so "..a" and "a../b" pass, and a backslash
// between plain components is allowed.
TEST(IsSafeEntryName, AcceptsNamesThatStayInside) {
  for (const std::string name : {"a/b.txt", "a/./c/b.txt", "./a.txt", "...", "..a", "a../b", "docs/", "a//b.txt",
                                 "1x/y", "x\\y.txt"}) {
    EXPECT_TRUE(is_safe_entry_name(name)) << name;
  }
}

TEST(NamesWindowsSpecialFile, FindsDeviceNamesAndStreamsInAnyComponent) {
  // Case, an extension and spaces before it do not hide a device name. The bytes C2 B9 and C2 B3
  // are superscript 1 and 3 in UTF-8, which count as port digits.
  for (const std::string name : {"CON", "con.txt", "a/NUL.tar.gz", "aux/evil.txt", "COM1", "lpt9.log", "Prn",
                                 "CON .txt", "x\\conin$", "ConOut$", "COM\xC2\xB9", "lpt\xC2\xB3.txt",
                                 "ads.txt:hidden", "a/b:c/d", "::$DATA"}) {
    EXPECT_TRUE(names_windows_special_file(name)) << name;
  }
  for (const std::string name : {"console.txt", "COM0", "COM10", "LPT", "a/b.txt", "nul_x", "icon", "con-x/y",
                                 "auxiliary"}) {
    EXPECT_FALSE(names_windows_special_file(name)) << name;
  }
}

// Windows drops them from each name, so that such a component would name its parent or the destination.
TEST(NamesComponentDroppedToNothing, FindsComponentsOfDotsAndSpacesAlone) {
  for (const std::string name : {"...", "a/ /b", "a/.. /b", " .", "x/. ", "a\\...\\b"}) {
    EXPECT_TRUE(archive::names_component_dropped_to_nothing(name)) << name;
  }
  // A lone "." and an empty component are not reported, nor are dots or spaces beside other
  // characters.
  for (const std::string name : {"a/./b", "a//b", "./a", "a.", "b /c", ".a", "a. b", "docs/"}) {
    EXPECT_FALSE(archive::names_component_dropped_to_nothing(name)) << name;
  }
}

}  // namespace
