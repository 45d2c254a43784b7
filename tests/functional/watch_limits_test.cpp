// The open folder and document past the system's limit on watches (run in a
// user namespace where it is 0: in-watch-limit.sh): the status line says
// changes are not followed, and they still arrive, a few seconds late.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "harness.h"
#include "page.h"
#include "shell/watch_limit.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

// The limit this run is under, as in-watch-limit.sh set it.
std::string limit_name() {
  const char* name = std::getenv("IVREL_WATCH_LIMIT");
  return name ? name : "";
}

TEST(watch_limits, the_limit_holds_in_this_run) {
  if (limit_name().empty()) GTEST_SKIP() << "run through in-watch-limit.sh";
  std::ifstream in("/proc/sys/user/" + limit_name());
  std::string value;
  in >> value;
  EXPECT_EQ(value, "0");
  scratch dir;
  shell::watch_limit_probe probe;
  EXPECT_TRUE(probe.reached(dir.path()));
  int fd = inotify_init1(IN_CLOEXEC);
  if (limit_name() == "max_inotify_instances") {
    EXPECT_LT(fd, 0);
    EXPECT_EQ(errno, EMFILE);
  } else {
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_LT(inotify_add_watch(fd, dir.path().c_str(), IN_CREATE), 0);
    EXPECT_EQ(errno, ENOSPC);
  }
  if (fd >= 0) close(fd);
}

// Screenshots of the window as it is, in dark and then in light mode.
void shoot_both_modes(const std::string& name) {
  app().screenshot(name + "-dark");
  click_titled("Switch to light mode");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
  app().screenshot(name + "-light");
  click_titled("Switch to dark mode");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'dark'"));
}

json tree_rows() {
  return app().js("return [...document.querySelectorAll('.tree-row')].map((r) => r.textContent);");
}

TEST(watch_limits, the_folder_and_the_document_say_so_and_are_still_followed) {
  if (limit_name().empty()) GTEST_SKIP() << "run through in-watch-limit.sh";
  reset_window();
  scratch dir;
  dir.file("notes/plan.md", "# Plan\n\nFirst draft.\n");
  app().dialogs().answer(dir.path() + "/notes");
  click("Open folder…");
  ASSERT_TRUE(wait_status(
      "Changes to notes are not followed — the system's limit on watched folders is reached."))
      << status().dump();
  EXPECT_EQ(status()[1], "warn");
  EXPECT_EQ(tree_rows(), json::array({"plan.md"}));
  const std::string shot = "watch-limit-" + limit_name().substr(12);
  shoot_both_modes(shot + "-folder");

  // Another program adds a document: the folder, scanned again every few
  // seconds, shows it.
  dir.file("notes/added.md", "# Added\n");
  EXPECT_TRUE(app().pump_until(
      [] {
        return tree_rows() == json::array({"added.md", "plan.md"});
      },
      60))
      << tree_rows().dump();

  // The document says so too, and another program's rewrite still shows.
  app().js(
      R"([...document.querySelectorAll(".tree-row")].find((r) => r.textContent === "plan.md").click();)");
  ASSERT_TRUE(wait_status(
      "Changes to plan.md are not followed — the system's limit on watched files is reached."))
      << status().dump();
  shoot_both_modes(shot + "-document");
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc p')?.textContent === 'First draft.'"));
  {
    std::ofstream out(dir.path() + "/notes/plan.md", std::ios::trunc);
    out << "# Plan\n\nSecond draft.\n";
  }
  EXPECT_TRUE(app().wait_for(
      "document.querySelector('article.doc p')?.textContent === 'Second draft.'", 60))
      << status().dump();
  EXPECT_TRUE(wait_status("Reloaded — " + dir.path() + "/notes/plan.md changed on disk."))
      << status().dump();
  reset_window();
}

}  // namespace
}  // namespace ivrel::testing
