// Watching the open document: another program's rewrites, replacements and
// removals reach the page; the app's own saves are told apart by version.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "harness.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

// Drives the document watch through the page's own bridge and checks what it reports. Starting a
// watch empties a page-side list; a handler subscribed on the page appends each report to it. The
// tests then change the file from a shell or through the page's save, wait for the list to grow,
// and compare the reported versions with those from stat_doc or the save. The window is shared
// between tests, so each one starts its own watch before it counts reports.
window_app& app() { return window_app::get(); }

// Watches `path` (the page subscribes once) and answers what watch.start
// answered: the version it started watching at.
json start_watching(const std::string& path) {
  // The handler looks up window.__changes on each event, so it fills the fresh array after a
  // reset. The flag on window prevents a second subscription, which would record each event twice
  // and upset the exact counts below.
  return app().js(R"(
    window.__changes = [];
    if (!window.__subscribed) {
      const handler = window.__IVREL__.transformCallback((e) => window.__changes.push(e.payload));
      await window.__IVREL__.invoke("shell:event.subscribe",
          { event: "doc-changed", target: { kind: "Any" }, handler });
      window.__subscribed = true;
    }
    return await window.__IVREL__.invoke("shell:watch.start", { path: args.path });)",
                  {{"path", path}});
}

json stat_doc(const std::string& path) {
  return app().js("return await window.__IVREL__.invoke('stat_doc', { path: args.p });",
                  {{"p", path}});
}

json changes() { return app().js("return window.__changes;"); }

// Another program: a shell command, so the change comes from outside.
void outside(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

TEST(doc_watch, answers_the_version_it_starts_at_or_null_for_a_missing_document) {
  scratch dir;
  auto path = dir.file("there.md", "one\n");
  auto version = start_watching(path);
  ASSERT_TRUE(version.is_string()) << version.dump();
  EXPECT_EQ(version, stat_doc(path));

  auto missing = dir.path() + "/not-yet.md";
  EXPECT_TRUE(start_watching(missing).is_null());
  outside("printf 'now\\n' > '" + missing + "'");  // created after the watch began
  // At least one, since the shell creates the file before printf writes to it, which may give two
  // reports; only the last is compared.
  ASSERT_TRUE(app().wait_for("window.__changes.length >= 1", 5)) << changes().dump();
  EXPECT_EQ(changes().back()["kind"], "changed");
  EXPECT_EQ(changes().back()["version"], stat_doc(missing));
}

TEST(doc_watch, reports_rewrites_replacements_and_removal_with_versions) {
  scratch dir;
  auto path = dir.file("watched.md", "one\n");
  start_watching(path);

  outside("printf 'two\\n' > '" + path + "'");  // rewritten in place
  // Each change waits for its own report before the next is made, so two changes cannot merge into
  // one and the indexes stay matched to the steps.
  ASSERT_TRUE(app().wait_for("window.__changes.length === 1", 5)) << changes().dump();
  auto first = changes()[0];
  EXPECT_EQ(first["kind"], "changed");
  EXPECT_EQ(first["path"], path);
  EXPECT_EQ(first["version"], stat_doc(path));

  outside("printf 'three\\n' > '" + dir.path() + "/new' && mv '" + dir.path() + "/new' '" + path +
          "'");  // replaced by a rename, as editors save
  ASSERT_TRUE(app().wait_for("window.__changes.length === 2", 5)) << changes().dump();
  EXPECT_EQ(changes()[1]["kind"], "changed");
  EXPECT_NE(changes()[1]["version"], first["version"]);

  outside("rm '" + path + "'");
  ASSERT_TRUE(app().wait_for("window.__changes.length === 3", 5)) << changes().dump();
  EXPECT_EQ(changes()[2]["kind"], "removed");
  EXPECT_TRUE(changes()[2]["version"].is_null());

  // No new watch.start here: the watch has to outlive the removal of its file.
  outside("printf 'back\\n' > '" + path + "'");
  ASSERT_TRUE(app().wait_for("window.__changes.length === 4", 5)) << changes().dump();
  EXPECT_EQ(changes()[3]["kind"], "changed");
}

TEST(doc_watch, the_apps_own_save_carries_the_version_the_save_answered) {
  scratch dir;
  auto path = dir.file("own.md", "one\n");
  start_watching(path);
  auto saved = app().js(R"(
    const v = await window.__IVREL__.invoke("stat_doc", { path: args.path });
    return await window.__IVREL__.invoke("save_doc", { path: args.path, content: "mine\n", expect: v });)",
                        {{"path", path}});
  ASSERT_TRUE(saved.is_string());
  // Without this wait the loop below could pass on an empty list; the extra pumping lets late
  // reports in, and each must carry the saved version.
  ASSERT_TRUE(app().wait_for("window.__changes.length >= 1", 5));
  app().pump_for(0.4);
  for (const auto& c : changes()) EXPECT_EQ(c["version"], saved) << changes().dump();

  // Stopping the watch ends the reports.
  app().js("await window.__IVREL__.invoke('shell:watch.stop');");
  auto before = changes().size();
  outside("printf 'later\\n' > '" + path + "'");
  app().pump_for(0.6);
  EXPECT_EQ(changes().size(), before);
}

}  // namespace
}  // namespace ivrel::testing
