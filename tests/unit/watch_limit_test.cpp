// The watch-limit probe under real limits: each case in a child of its own
// in a user namespace, whose limits on inotify instances and watches it sets
// without touching the rest of the machine's.
#include "shell/watch_limit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "command_fixture.h"

namespace ivrel {
namespace {

bool put(const std::string& file, const std::string& text) {
  std::ofstream out(file);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

// Runs `body` in a child in a user namespace of its own (where it is root);
// answers what it returned, or why there is no such namespace here.
std::string in_user_namespace(const std::function<std::string()>& body) {
  const std::string uid = std::to_string(getuid());
  const std::string gid = std::to_string(getgid());
  return test::in_child(
      [&] {
        if (unshare(CLONE_NEWUSER) != 0)
          return "no user namespace: " + std::string(std::strerror(errno));
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + uid + " 1") ||
            !put("/proc/self/gid_map", "0 " + gid + " 1"))
          return std::string("no user namespace: its ids cannot be mapped");
        return body();
      },
      false);
}

bool set_limit(const std::string& name, int value) {
  return put("/proc/sys/user/" + name, std::to_string(value));
}

TEST(watch_limit_probe, tells_the_limit_from_other_reasons_a_watch_fails) {
  test::scratch dir;
  const std::string folder = dir.dir("watched");
  struct row {
    const char* limit;  // set to 0 before the first look; none: as the system has it
    std::string path;
    bool reached;
  };
  const row rows[] = {
      {nullptr, folder, false},
      {nullptr, dir.at("missing"), false},
      {nullptr, dir.file("plain.md", "text"), false},
      {"max_inotify_instances", folder, true},
      {"max_inotify_watches", folder, true},
      // A path that could not be watched anyway is not the limit's doing.
      {"max_inotify_watches", dir.at("missing"), false},
  };
  for (const auto& r : rows) {
    auto said = in_user_namespace([&] {
      if (r.limit && !set_limit(r.limit, 0)) return std::string("the limit cannot be set");
      shell::watch_limit_probe probe;
      return std::string(probe.reached(r.path) ? "reached" : "not reached");
    });
    if (said.starts_with("no user namespace")) GTEST_SKIP() << said;
    EXPECT_EQ(said, r.reached ? "reached" : "not reached")
        << (r.limit ? r.limit : "no limit") << " " << r.path;
  }
}

TEST(watch_limit_probe, keeps_its_instance_when_others_use_them_up_later_and_adds_no_watch) {
  test::scratch dir;
  const std::string folder = dir.dir("watched");
  auto said = in_user_namespace([&] {
    shell::watch_limit_probe probe;
    std::string out = probe.reached(folder) ? "reached" : "free";
    if (!set_limit("max_inotify_instances", 0)) return std::string("the limit cannot be set");
    out += probe.reached(folder) ? " reached" : " free";
    // One watch is all there is room for: the probe must not keep one.
    if (!set_limit("max_inotify_watches", 1)) return std::string("the limit cannot be set");
    out += probe.reached(folder) ? " reached" : " free";
    out += probe.reached(folder) ? " reached" : " free";
    if (!set_limit("max_inotify_watches", 0)) return std::string("the limit cannot be set");
    out += probe.reached(folder) ? " reached" : " free";
    return out;
  });
  if (said.starts_with("no user namespace")) GTEST_SKIP() << said;
  EXPECT_EQ(said, "free free free free reached");
}

}  // namespace
}  // namespace ivrel
