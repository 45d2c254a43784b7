// Launching the app with paths while it already runs: the second process
// hands its paths (relative ones resolved where it was started) to the first
// window over the session bus and ends with status 0. Runs in its own D-Bus
// session (dbus-run-session).
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

window_app& app() {
  static bool once = [] {
    window_app::use_unique_instance();
    return true;
  }();
  (void)once;
  return window_app::get();
}

struct launch {
  GPid pid = 0;
  int status = -1;  // wait status once ended
};

// Starts the real app binary with `args` in `cwd` (and `env` added).
launch start(const std::vector<std::string>& args, const std::string& cwd,
             const std::vector<std::string>& env_overrides = {}) {
  std::vector<std::string> argv_s = {IVREL_APP};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  char** env = g_get_environ();
  for (const auto& kv : env_overrides) {
    auto eq = kv.find('=');
    if (eq == std::string::npos)
      env = g_environ_unsetenv(env, kv.c_str());
    else
      env = g_environ_setenv(env, kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), TRUE);
  }
  launch l;
  GError* err = nullptr;
  bool ok = g_spawn_async(cwd.c_str(), argv.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                          nullptr, &l.pid, &err);
  g_strfreev(env);
  if (!ok) {
    ADD_FAILURE() << err->message;
    g_error_free(err);
  }
  return l;
}

// Waits for the process to end while the window keeps running.
bool ended(launch& l, double timeout_s) {
  return app().pump_until(
      [&] {
        int st = 0;
        if (waitpid(l.pid, &st, WNOHANG) == l.pid) l.status = st;
        return l.status != -1;
      },
      timeout_s);
}

TEST(second_launch, hands_relative_paths_to_the_running_window_and_ends_with_status_0) {
  app();  // the first instance: this window
  scratch dir;
  dir.file("notes/deep/inner.md", "# inner\n");
  auto doc = dir.file("today.md", "# Today\n");
  auto l = start({"notes", "today.md"}, dir.path());
  ASSERT_TRUE(ended(l, 20));
  EXPECT_TRUE(WIFEXITED(l.status) && WEXITSTATUS(l.status) == 0) << l.status;
  ASSERT_TRUE(wait_status(doc, 15)) << status().dump();
  EXPECT_TRUE(app().wait_for("document.querySelector('.tree-head span')?.textContent === 'notes'"));
  EXPECT_TRUE(app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Today'"));
  // Only the launch that opened the window decides whether the page reopens
  // the last document at start: this window's had no paths, and still had none.
  EXPECT_EQ(app().js("return await window.__IVREL__.invoke('shell:app.openedWithPaths');"), false);
}

TEST(second_launch, with_a_missing_file_shows_the_reads_warning) {
  reset_window();
  scratch dir;
  auto l = start({"missing.md"}, dir.path());
  ASSERT_TRUE(ended(l, 20));
  EXPECT_TRUE(WIFEXITED(l.status) && WEXITSTATUS(l.status) == 0);
  EXPECT_TRUE(wait_status("missing.md: No such file or directory (os error 2)", 15))
      << status().dump();
  EXPECT_EQ(status()[1], "warn");
}

TEST(second_launch, opens_a_name_that_is_not_utf8_and_saves_it_under_the_same_bytes) {
  reset_window();
  scratch dir;
  dir.file("caf\xE9.md", "# Cafe\n");
  auto l = start({"caf\xE9.md"}, dir.path());
  ASSERT_TRUE(ended(l, 20));
  EXPECT_TRUE(WIFEXITED(l.status) && WEXITSTATUS(l.status) == 0) << l.status;
  const std::string shown = dir.path() + "/caf\xEF\xBF\xBD.md";
  ASSERT_TRUE(wait_status(shown, 15)) << status().dump();
  EXPECT_TRUE(app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Cafe'"));
  click("Raw");
  click("Edit");
  set_editor_text("# Saved\n");
  app().js(R"(
    document.querySelector(".editor .cm-content")
        .dispatchEvent(new KeyboardEvent("keydown", { key: "s", ctrlKey: true, bubbles: true }));)");
  ASSERT_TRUE(wait_status("Saved — " + shown)) << status().dump();
  EXPECT_EQ(dir.read("caf\xE9.md"), "# Saved\n");
  EXPECT_FALSE(fs::exists(shown));
  reset_window();
}

TEST(second_launch, without_a_session_bus_runs_as_its_own_process) {
  scratch dir;
  dir.file("alone.md", "alone\n");
  // No bus at all, and an address that leads nowhere (which must not end
  // the app either).
  for (const char* env : {"DBUS_SESSION_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS=unix:path=/gone"}) {
    auto l = start({"alone.md"}, dir.path(), {env});
    // It opens a window of its own instead of handing over and ending.
    EXPECT_FALSE(ended(l, 5)) << env << " ended with " << l.status;
    kill(l.pid, SIGTERM);
    ASSERT_TRUE(ended(l, 10));
    EXPECT_TRUE(WIFSIGNALED(l.status) && WTERMSIG(l.status) == SIGTERM) << env << " " << l.status;
    g_spawn_close_pid(l.pid);
  }
}

}  // namespace
}  // namespace ivrel::testing
