/*
 * Runs may_use_render_node on temporary folders that take the place of the device folder. It must
 * find a render node that really opens, so a matching name alone is not enough, and a folder that
 * does not exist gives false.
 */
#include "posix/render_node.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.hpp"

namespace {

struct Entry {
  std::string name;
  enum Kind { kFile, kFolder } kind;
};

struct RenderNodeCase {
  const char* what;
  std::vector<Entry> entries;
  bool expected;
};

}  // namespace

TEST(RenderNode, OnlyARenderNodeThatOpensCounts) {
  const RenderNodeCase cases[] = {
      {"an empty folder", {}, false},
      {"a card but no render node", {{"card0", Entry::kFile}}, false},
      {"a render node", {{"card0", Entry::kFile}, {"renderD128", Entry::kFile}}, true},
      {"a render node's name on a folder", {{"renderD128", Entry::kFolder}}, false},
      {"the second render node opens",
       {{"renderD128", Entry::kFolder}, {"renderD129", Entry::kFile}},
       true},
  };
  for (const RenderNodeCase& c : cases) {
    TempFolder dri;
    for (const Entry& entry : c.entries) {
      // Opening a folder for writing fails even for root, which taking permission bits off a file
      // would not achieve. Such an entry must not end the search either: renderD129 after it still
      // counts.
      if (entry.kind == Entry::kFolder) ASSERT_EQ(mkdir((dri / entry.name).c_str(), 0700), 0);
      else std::ofstream(dri / entry.name).put('x');
    }
    EXPECT_EQ(shell::may_use_render_node(dri.path().c_str()), c.expected) << c.what;
  }
  EXPECT_FALSE(shell::may_use_render_node("/nonexistent/dri"));
}
