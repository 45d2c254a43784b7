// The folder scan on hostile folders: chains deeper than any stack, kernel
// file systems behind links, link fan-out, and the limits on the answer's
// entries, depth, size and time with the reasons it gives when cut.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "commands/json_string.h"
#include "commands/path_ref.h"
#include "commands/tree.h"

namespace ivrel {
namespace {

// The "path" member a folder's JSON answer carries: its exact form.
std::string path_member(const std::string& folder) {
  std::string out = ",\"path\":";
  append_json_string(out, path_ref(folder));
  return out;
}

using nlohmann::json;
using test::scratch;

// `levels` nested folders named "a" below `root`; root and the folders of
// the first `docs` levels below it each hold d.md. Made and removed one level
// at a time through descriptors, as the paths outgrow what path-based calls
// take.
class chain {
 public:
  chain(const std::string& root, int levels, int docs) : root_(root), levels_(levels) {
    mkdir(root.c_str(), 0755);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0;; ++i) {
      if (i <= docs) close(must(openat(fd, "d.md", O_WRONLY | O_CREAT | O_CLOEXEC, 0644)));
      if (i == levels) break;
      must(mkdirat(fd, "a", 0755));
      int next = must(openat(fd, "a", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      close(fd);
      fd = next;
    }
    close(fd);
  }
  ~chain() {
    int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels_ && fd >= 0; ++i) {
      int next = openat(fd, "a", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = next;
    }
    for (int i = levels_; i >= 0 && fd >= 0; --i) {
      unlinkat(fd, "d.md", 0);
      if (i == 0) break;
      int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      unlinkat(up, "a", AT_REMOVEDIR);
      fd = up;
    }
    if (fd >= 0) close(fd);
  }
  chain(const chain&) = delete;
  chain& operator=(const chain&) = delete;

 private:
  static int must(int rc) {
    if (rc < 0) throw std::runtime_error("cannot build the chain");
    return rc;
  }
  std::string root_;
  int levels_;
};

struct shape {
  std::size_t nodes = 0;
  std::size_t depth = 0;  // levels of folders
};

// Counts without recursion, as the trees may be deep.
shape shape_of(const json& tree) {
  shape s;
  std::vector<std::pair<const json*, std::size_t>> stack{{&tree, 0}};
  while (!stack.empty()) {
    auto [list, level] = stack.back();
    stack.pop_back();
    for (const auto& n : *list) {
      ++s.nodes;
      if (n["kind"] == "dir") {
        s.depth = std::max(s.depth, level + 1);
        stack.emplace_back(&n["children"], level + 1);
      }
    }
  }
  return s;
}

TEST(scan_limits, a_deep_chain_is_listed_to_the_depth_limit_and_cut_below_it) {
  const scan_limits limits;
  struct row {
    int levels;
    int docs;  // levels holding d.md
    std::size_t depth;
    bool cut;
  };
  const row rows[] = {{127, 127, 127, false},
                      {128, 128, 128, false},
                      {129, 129, 128, true},
                      {15000, 200, 128, true}};
  for (const auto& r : rows) {
    scratch dir;
    chain c(dir.at("chain"), r.levels, r.docs);
    auto answer = to_json(make_folder_result(dir.at("chain")));
    auto j = json::parse(answer);
    auto s = shape_of(j["tree"]);
    EXPECT_EQ(s.depth, r.depth) << r.levels;
    EXPECT_EQ(s.nodes, 2 * r.depth + 1) << r.levels;  // each folder and its d.md, and the top's
    if (r.cut)
      EXPECT_EQ(j["cut"], json::array({"depth"})) << r.levels;
    else
      EXPECT_FALSE(j.contains("cut")) << r.levels;
    // Bounded by the depth limit, not by the chain: the paths grow one level
    // at a time, so the text grows with the square of the depth.
    EXPECT_LT(answer.size(), limits.depth * limits.depth * 16) << r.levels;

    if (r.levels < 15000) continue;
    // With the depth and size limits lifted the scan walks the whole chain
    // on a stack of its own, where one call per level would overflow the
    // thread's. (Folders count towards the size while they are listed.)
    auto whole =
        make_folder_result(dir.at("chain"), {.depth = 20000, .json_bytes = std::size_t{1} << 30});
    EXPECT_FALSE(whole.cut.any());
    EXPECT_EQ(shape_of(json::parse(to_json(whole))["tree"]).depth, 200u);
  }
}

TEST(scan_limits, kernel_file_systems_behind_links_are_not_entered) {
  for (const char* target : {"/proc", "/proc/self", "/sys", "/dev", "/dev/pts"}) {
    scratch dir;
    dir.file("top/x.md");
    dir.link(target, "top/k");
    auto answer = to_json(make_folder_result(dir.at("top")));
    EXPECT_EQ(answer, R"({"root":"top")" + path_member(dir.at("top")) +
                          R"(,"tree":[{"name":"x.md","path":")" + dir.at("top/x.md") +
                          R"(","kind":"file","ref":")" + dir.at("top/x.md") + R"("}]})")
        << target;
  }
}

TEST(scan_limits, link_fan_out_stops_at_the_entry_limit_or_the_time_limit) {
  // L0 holds a document; each level above links twice to the one below it:
  // 2^18 paths to the document, none of them a cycle.
  scratch dir;
  dir.file("L0/doc.md");
  for (int i = 1; i <= 18; ++i) {
    std::string below = "../L" + std::to_string(i - 1);
    dir.link(below, "L" + std::to_string(i) + "/a");
    dir.link(below, "L" + std::to_string(i) + "/b");
  }
  const scan_limits limits;
  auto folder = make_folder_result(dir.at("L18"));
  // On a slow machine the time runs out before the entries do.
  EXPECT_TRUE(folder.cut.entries || folder.cut.time);
  EXPECT_FALSE(folder.cut.depth || folder.cut.size);
  auto answer = to_json(folder);
  EXPECT_LE(shape_of(json::parse(answer)["tree"]).nodes, limits.entries);
  EXPECT_LE(answer.size(), limits.json_bytes);
}

TEST(scan_limits, each_limit_cuts_the_answer_and_says_so) {
  scratch dir;
  for (int i = 0; i < 300; ++i) dir.file("top/note-" + std::to_string(i) + ".md");
  dir.file("top/a/b/c/deep.md");
  struct row {
    scan_limits limits;
    json cut;  // null: whole
  };
  const row rows[] = {
      {{}, nullptr},
      {{.entries = 100}, json::array({"entries"})},
      {{.depth = 2}, json::array({"depth"})},
      {{.json_bytes = 4000}, json::array({"size"})},
      {{.time = std::chrono::milliseconds(-1)}, json::array({"time"})},
  };
  for (const auto& r : rows) {
    auto answer = to_json(make_folder_result(dir.at("top"), r.limits));
    auto j = json::parse(answer);
    auto s = shape_of(j["tree"]);
    if (r.cut.is_null()) {
      EXPECT_FALSE(j.contains("cut"));
      EXPECT_EQ(s.nodes, 304u);
      continue;
    }
    EXPECT_EQ(j["cut"], r.cut);
    EXPECT_LE(s.nodes, r.limits.entries);
    EXPECT_LE(s.depth, r.limits.depth);
    // The top record and its "cut" member come on top of the entries.
    EXPECT_LE(answer.size(), r.limits.json_bytes + 64);
  }
}

TEST(scan_limits, a_cut_folder_lists_its_reasons_in_a_fixed_order_after_the_tree) {
  struct row {
    scan_cuts cut;
    std::string json;
  };
  const row rows[] = {
      {{}, R"({"root":"r","tree":[]})"},
      {{.time = true}, R"({"root":"r","tree":[],"cut":["time"]})"},
      {{.entries = true, .size = true}, R"({"root":"r","tree":[],"cut":["entries","size"]})"},
      {{true, true, true, true},
       R"({"root":"r","tree":[],"cut":["entries","depth","size","time"]})"},
  };
  for (const auto& r : rows) EXPECT_EQ(to_json(FolderResult{"r", {}, r.cut}), r.json);
}

}  // namespace
}  // namespace ivrel
