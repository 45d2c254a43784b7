// The difference between two scans of one folder, on real folders changed
// between the scans, and the list of folders a scan reports for watching.
#include "commands/tree_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scratch.h"

namespace ivrel {
namespace {

using nlohmann::json;
using test::scratch;

// Builds small folders on disk, scans them with build_tree, changes them and scans again, then
// checks what tree_diff reports between the two results. A change is a folder path with that
// folder's complete new list of entries, not a list of single additions and removals. The last
// test covers the other output of a scan, the folders it read, which may include some that the
// tree leaves out.
std::vector<TreeNode> scan(const std::string& root) {
  scan_cuts cuts;
  return build_tree(root, cuts);
}

// The changed folders, relative to `root`, each with its new entries' names.
json changed(const std::string& root, const std::vector<tree_change>& changes) {
  json out = json::array();
  for (const auto& c : changes) {
    json names = json::array();
    for (const auto& n : *c.children) names.push_back(n.name);
    // An empty path stands for the scanned folder itself. For others the + 1 also drops the slash:
    // with root "/x/lib", "/x/lib/b/c" becomes "b/c".
    out.push_back({c.path.empty() ? "" : c.path.substr(root.size() + 1), names});
  }
  return out;
}

TEST(tree_diff, names_only_the_topmost_folders_whose_entries_changed) {
  struct step {
    const char* what;
    std::function<void(const scratch&)> change;
    json expected;
  };
  namespace fs = std::filesystem;
  // The steps build on each other and must keep their order: the last one removes deeper.md, which
  // got its name in the nested rename, from bee, which was b until the step before.
  const step steps[] = {
      {"nothing", [](const scratch&) {}, json::array()},
      {"a content change", [](const scratch& d) { d.file("lib/a/one.md", "changed"); },
       json::array()},
      {"a file that is no document", [](const scratch& d) { d.file("lib/a/pic.png"); },
       json::array()},
      {"a created document", [](const scratch& d) { d.file("lib/a/two.md"); },
       json::parse(R"([["a", ["one.md", "two.md"]]])")},
      {"a rename in a nested folder",
       [](const scratch& d) { fs::rename(d.at("lib/b/c/deep.md"), d.at("lib/b/c/deeper.md")); },
       json::parse(R"([["b/c", ["deeper.md"]]])")},
      {"removals in two folders",
       [](const scratch& d) {
         fs::remove(d.at("lib/a/two.md"));
         fs::remove(d.at("lib/top.md"));
       },
       // The top changed: the change below it goes with it.
       json::parse(R"([["", ["a", "b"]]])")},
      {"a renamed folder", [](const scratch& d) { fs::rename(d.at("lib/b"), d.at("lib/bee")); },
       json::parse(R"([["", ["a", "bee"]]])")},
      {"a folder emptied of documents",
       [](const scratch& d) { fs::remove(d.at("lib/bee/c/deeper.md")); },
       json::parse(R"([["", ["a"]]])")},
  };
  scratch dir;
  dir.file("lib/a/one.md");
  dir.file("lib/b/c/deep.md");
  dir.file("lib/top.md");
  const std::string root = dir.at("lib");
  auto before = scan(root);
  for (const auto& s : steps) {
    s.change(dir);
    auto after = scan(root);
    EXPECT_EQ(changed(root, tree_diff(before, after)), s.expected) << s.what;
    // The next step is compared with this state, so its expected value holds only its own change.
    before = std::move(after);
  }
}

TEST(tree_diff, writes_each_change_as_a_path_and_its_entries) {
  scratch dir;
  dir.file("lib/a/one.md");
  const std::string root = dir.at("lib");
  auto before = scan(root);
  dir.file("lib/a/two.md");
  auto after = scan(root);
  std::string out;
  append_changes_json(out, tree_diff(before, after));
  // append_changes_json leaves the object open for further members, so the test closes it before
  // parsing.
  out += "}";
  const std::string a = root + "/a";
  auto file = [&](const std::string& name) {
    return json{
        {"name", name}, {"path", a + "/" + name}, {"kind", "file"}, {"ref", a + "/" + name}};
  };
  // Comparing parsed values leaves member order out of this check.
  EXPECT_EQ(json::parse(out),
            (json{{"changes", {{{"path", a}, {"children", {file("one.md"), file("two.md")}}}}}}))
      << out;
}

TEST(build_tree, lists_every_folder_it_read_the_scanned_one_first) {
  scratch dir;
  dir.file("lib/a/one.md");
  dir.file("lib/empty/pic.png");
  dir.file("lib/.hidden/x.md");
  const std::string root = dir.at("lib");
  scan_cuts cuts;
  std::vector<std::string> dirs;
  // "empty" holds no document and is missing from the tree, but it has to be watched because one
  // may appear there later. The hidden folder is not read at all.
  build_tree(root, cuts, {}, &dirs);
  // front() and begin() + 1 below need at least one element.
  ASSERT_FALSE(dirs.empty());
  EXPECT_EQ(dirs.front(), root);
  // Only the first place is fixed; sorting the rest makes the check independent of the order in
  // which the scan visits folders.
  std::sort(dirs.begin() + 1, dirs.end());
  EXPECT_EQ(dirs, (std::vector<std::string>{root, root + "/a", root + "/empty"}));
}

}  // namespace
}  // namespace ivrel
