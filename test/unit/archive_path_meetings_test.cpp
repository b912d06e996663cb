/*
 * Checks, from entry names alone, which earlier entry each archive entry has to wait for and how
 * the folders in those names are numbered. Both tests build a PathMeetings from a short list of
 * names and identify an entry by its position in that list, so reordering a list changes the
 * expected numbers.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "archive/ahead/path_meetings.h"
#include "archive/reading/archive_entries.h"

namespace {

using archive::ArchiveEntry;
using archive::PathMeetings;

// One value serves for both lookups: an entry that awaits nothing, and a path that is not a known
// folder.
constexpr std::size_t none = PathMeetings::none;

PathMeetings meetings_of(const std::vector<std::string>& names) {
  std::vector<ArchiveEntry> entries;
  // The size is read before the entry is added, so the fourth field is the entry's own position:
  // 0, 1, 2.
  for (const std::string& name : names) entries.push_back({name, 0, {}, entries.size(), 0});
  return PathMeetings(entries);
}

TEST(PathMeetings, EachEntryAwaitsTheLastEarlierEntryWhosePathMeetsItsOwn) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    // One position per name. Only the latest meeting counts: "FOLD.TXT" at 3 expects 2, not 0,
    // since entry 2 itself awaits 0.
    std::vector<std::size_t> awaited;
  };
  const std::vector<Case> cases = {
      {"files side by side, and in shared folders", {"a.txt", "d/b.txt", "d/e/c.txt", "d/"}, {none, none, none, none}},
      {"a file where a later entry needs a folder", {"m", "x.txt", "m/in.txt"}, {none, none, 0}},
      {"a folder where a later entry puts a file", {"n/", "x.txt", "n"}, {none, none, 0}},
      {"a file below a folder that a later file takes", {"a/b/c.txt", "a/b"}, {none, 0}},
      {"names folded together", {"Fold.txt", "x.txt", "fold.txt", "FOLD.TXT"}, {none, none, 0, 2}},
      {"a folder spelled otherwise waits for its last user", {"D/a.txt", "D/b.txt", "d/c.txt", "D/e.txt"},
       {none, none, 1, none}},
      {"names that may fold in unknown ways wait for all and are waited for", {"a.txt", "\xc3\xa9.txt", "b.txt"},
       {none, 0, 1}},
      {"a short name", {"a.txt", "LONGNA~1/b.txt", "c.txt"}, {none, 0, 1}},
      {"a trailing dot", {"a.txt", "b./c.txt", "d.txt"}, {none, 0, 1}},
  };
  for (const Case& c : cases) {
    const PathMeetings meetings = meetings_of(c.names);
    std::vector<std::size_t> awaited;
    for (std::size_t index = 0; index < c.names.size(); ++index) awaited.push_back(meetings.awaited(index));
    EXPECT_EQ(awaited, c.awaited) << c.what;
  }
}

// A folder is named by its spelling: where the file system tells case, "D" and "d" are two folders.
TEST(PathMeetings, NamesEachFolderOnceForEachSpelling) {
  const PathMeetings meetings = meetings_of({"d/e/a.txt", "D/f/", "d/E/b.txt", "d/e/c.txt"});
  EXPECT_EQ(meetings.folder_count(), 5u);  // d, d/e, D, D/f, d/E
  // An entry's folders run from the outermost inwards: for "d/e/a.txt" they are d, then d/e, so
  // index 1 is d/e.
  const std::vector<std::uint32_t> first(meetings.folders_begin(0), meetings.folders_end(0));
  const std::vector<std::uint32_t> last(meetings.folders_begin(3), meetings.folders_end(3));
  EXPECT_EQ(first, last);
  EXPECT_EQ(meetings.folder_id("d/e"), first[1]);
  EXPECT_EQ(meetings.folder_id("d/E"), meetings.folders_begin(2)[1]);
  EXPECT_NE(meetings.folder_id("d/E"), first[1]);
  // "D" and "d/e" both occur, but no entry spells this combination.
  EXPECT_EQ(meetings.folder_id("D/e"), none);
  EXPECT_EQ(meetings.folder_id("d/e/a.txt"), none);
}

}  // namespace
