// Outside changes to the open document in the real window: another process
// rewrites, replaces or removes the file while it is shown, clean or edited,
// and saves never overwrite such a change without asking.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

window_app& app() { return window_app::get(); }

// Another program: a shell command, so the change comes from another process.
void outside(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::string sh_quote(const std::string& s) { return "'" + s + "'"; }

// The text goes through a side file, as a command line cannot carry a large one.
std::string side_file(const std::string& path, const std::string& text) {
  std::string side = path + ".side";
  std::ofstream(side, std::ios::binary) << text;
  return side;
}

void rewrite_in_place(const std::string& path, const std::string& text) {
  auto side = side_file(path, text);
  outside("cat " + sh_quote(side) + " > " + sh_quote(path) + " && rm " + sh_quote(side));
}

void replace_by_rename(const std::string& path, const std::string& text) {
  outside("mv " + sh_quote(side_file(path, text)) + " " + sh_quote(path));
}

std::string reloaded(const std::string& path) { return "Reloaded — " + path + " changed on disk."; }

// A Markdown document of `paragraphs` paragraphs (long enough to scroll),
// whose first heading is `title`.
std::string long_doc(const std::string& title, int paragraphs = 120) {
  std::string text = "# " + title + "\n\n";
  for (int i = 1; i <= paragraphs; ++i)
    text += "Paragraph " + std::to_string(i) + " of a document long enough to scroll.\n\n";
  return text;
}

// Waits until the rendered document's heading reads `title`; answers how long
// that took from now, in seconds.
double seconds_until_heading(const std::string& title) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(app().wait_for(
      "document.querySelector('article.doc h1')?.textContent === " + json(title).dump(), 5))
      << status().dump();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void type_into_editor(const std::string& text) { set_editor_text(text); }

const json k_overwrite = json::array(
    {"Overwrite the changes on disk?",
     "Another program changed plan.txt since it was opened here. Saving replaces its changes with "
     "yours."});
const json k_read_only =
    json::array({"locked.txt is read-only", "This document is read-only. Save it anyway?"});

TEST(outside_changes, a_clean_document_follows_rewrites_and_replacements_keeping_its_place) {
  reset_window();
  scratch dir;
  auto path = dir.file("journal.md", long_doc("First"));
  open_through_dialog(path);
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1')?.textContent === 'First'"));
  app().js("document.querySelector('main.pane').scrollTop = 900;");
  const char* scroll = "return document.querySelector('main.pane').scrollTop;";
  ASSERT_EQ(app().js(scroll), 900);

  rewrite_in_place(path, long_doc("Second"));
  double in_place = seconds_until_heading("Second");
  EXPECT_EQ(status(), status_is(reloaded(path), "info"));
  EXPECT_EQ(app().js(scroll), 900);

  click("Close file");
  open_through_dialog(path);
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Second'"));
  app().js("document.querySelector('main.pane').scrollTop = 900;");
  replace_by_rename(path, long_doc("Third"));
  double renamed = seconds_until_heading("Third");
  EXPECT_EQ(status(), status_is(reloaded(path), "info"));
  EXPECT_EQ(app().js(scroll), 900);
  std::printf("outside change to message: in place %.2f s, by rename %.2f s\n", in_place, renamed);

  // A document large enough to go in a slice at a time keeps its place too.
  rewrite_in_place(path, long_doc("Large", 6000));
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Large' && "
                     "!document.querySelector('article.doc').hasAttribute('aria-busy')",
                     20));
  // A jump far down: the reader lands in the part of the document found there.
  const json far = app().js(R"(
    const pane = document.querySelector("main.pane");
    pane.scrollTop = 50000;
    const frame = () => new Promise((go) => requestAnimationFrame(() => go()));
    await frame();
    await frame();
    return pane.scrollTop;)");
  EXPECT_NEAR(far.get<double>(), 50000, 2000);
  // Far down, the heading is not laid out: the new content shows as new parts of the article.
  app().js("document.querySelector('article.doc').firstElementChild.__old = true;");
  rewrite_in_place(path, long_doc("Larger", 6000));
  ASSERT_TRUE(
      app().wait_for("!document.querySelector('article.doc').firstElementChild.__old && "
                     "!document.querySelector('[aria-busy]')",
                     20));
  EXPECT_EQ(app().js(scroll), far);
  app().js("document.querySelector('main.pane').scrollTop = 0;");
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Larger'"));

  // The Raw view keeps its place too.
  click("Raw");
  // The reader's place, once the raw text is all in.
  ASSERT_TRUE(
      app().wait_for("document.querySelector('pre.raw')?.textContent.startsWith('# Larger') && "
                     "!document.querySelector('[aria-busy]')",
                     10));
  app().js("document.querySelector('pre.raw').scrollTop = 700;");
  rewrite_in_place(path, long_doc("Fourth"));
  ASSERT_TRUE(
      app().wait_for("document.querySelector('pre.raw').textContent.startsWith('# Fourth')", 5));
  EXPECT_EQ(app().js("return document.querySelector('pre.raw').scrollTop;"), 700);

  // A clean edit takes the new text, keeps its place and goes on.
  click("Edit");
  // The reader's place, once the editor holds the text and can scroll that far.
  ASSERT_TRUE(wait_editor());
  ASSERT_TRUE(
      app().wait_for("(() => { const s = document.querySelector('.editor .cm-scroller'); return "
                     "s.scrollHeight - s.clientHeight >= 600; })()",
                     5));
  app().js("document.querySelector('.editor .cm-scroller').scrollTop = 600;");
  rewrite_in_place(path, long_doc("Fifth"));
  ASSERT_TRUE(app().wait_for(
      "document.querySelector('.editor').editorView.state.doc.toString().startsWith('# Fifth')",
      5));
  EXPECT_EQ(status(), status_is(reloaded(path), "info"));
  EXPECT_EQ(app().js("return document.querySelector('.editor .cm-scroller').scrollTop;"), 600);
  EXPECT_EQ(app().js("return document.querySelector('.primary').disabled;"), true);
  reset_window();
}

TEST(outside_changes, unsaved_edits_are_kept_and_save_asks_before_overwriting) {
  reset_window();
  scratch dir;
  auto path = dir.file("plan.txt", "ours\n");
  open_through_dialog(path);
  click("Edit");
  type_into_editor("ours, edited\n");
  replace_by_rename(path, "theirs\n");
  ASSERT_TRUE(wait_status(
      "plan.txt changed on disk — your edits are kept; Save will ask before overwriting.", 5))
      << status().dump();
  EXPECT_EQ(status()[1], "warn");
  EXPECT_EQ(editor_text(), "ours, edited\n");

  // Declined: the disk keeps the other program's text, the edits stay.
  app().js(
      R"(window.dispatchEvent(new KeyboardEvent("keydown", { key: "s", ctrlKey: true, cancelable: true }));)");
  EXPECT_EQ(answer_question("Cancel"), k_overwrite);
  app().pump_for(0.5);
  EXPECT_EQ(dir.read("plan.txt"), "theirs\n");
  EXPECT_EQ(editor_text(), "ours, edited\n");
  EXPECT_EQ(status()[1], "warn");

  // Confirmed: the edits are written.
  click("Save Ctrl+S");
  EXPECT_EQ(answer_question("Overwrite"), k_overwrite);
  ASSERT_TRUE(wait_status("Saved — " + path)) << status().dump();
  EXPECT_EQ(dir.read("plan.txt"), "ours, edited\n");
  // That write was the app's own: no reload follows it.
  app().pump_for(1.0);
  EXPECT_EQ(status(), status_is("Saved — " + path, "ok"));
}

TEST(outside_changes, opening_looks_the_version_up_once_and_the_watch_answers_its_own) {
  reset_window();
  scratch dir;
  auto path = dir.file("once.md", "# Once\n");
  // Counts the page's bridge messages by command name, beneath its frozen bridge object.
  app().js(R"(
    window.__sent = [];
    const handler = window.webkit.messageHandlers.ivrel;
    if (!handler.__counted) {
      const post = handler.postMessage.bind(handler);
      handler.postMessage = (m) => (window.__sent.push(m[0]), post(m));
      handler.__counted = true;
    })");
  open_through_dialog(path);
  ASSERT_TRUE(app().wait_for("window.__sent.includes('shell:watch.start')")) << status().dump();
  app().pump_for(0.5);
  auto sent = app().js("return window.__sent;");
  auto count = [&](const char* name) { return std::count(sent.begin(), sent.end(), name); };
  EXPECT_EQ(count("stat_doc"), 1) << sent.dump();
  EXPECT_EQ(count("read_doc"), 1) << sent.dump();
  EXPECT_EQ(count("shell:watch.start"), 1) << sent.dump();
  EXPECT_EQ(status(), status_is(path, "info"));
}

TEST(outside_changes, the_apps_own_saves_cause_no_message) {
  reset_window();
  scratch dir;
  auto path = dir.file("own.md", "# Own\n");
  open_through_dialog(path);
  click("Raw");
  for (const char* text : {"# Own, once\n", "# Own, twice\n"}) {
    click("Edit");
    type_into_editor(text);
    click("Save Ctrl+S");
    ASSERT_TRUE(wait_status("Saved — " + path)) << status().dump();
    app().pump_for(1.0);  // well past the watch's settling time
    EXPECT_EQ(status(), status_is("Saved — " + path, "ok"));
    EXPECT_EQ(dir.read("own.md"), text);
    EXPECT_EQ(question(), nullptr);
  }
}

TEST(outside_changes, a_removed_document_stays_and_save_writes_it_again) {
  reset_window();
  scratch dir;
  auto path = dir.file("gone.txt", "still here\n");
  open_through_dialog(path);
  outside("rm " + sh_quote(path));
  ASSERT_TRUE(wait_status("gone.txt was removed from disk — Save will write it again.", 5))
      << status().dump();
  EXPECT_EQ(status()[1], "warn");
  EXPECT_EQ(app().js("return document.querySelector('pre.raw').textContent;"), "still here\n");

  click("Edit");
  type_into_editor("written again\n");
  click("Save Ctrl+S");
  ASSERT_TRUE(wait_status("Saved — " + path)) << status().dump();
  EXPECT_EQ(dir.read("gone.txt"), "written again\n");
  EXPECT_EQ(question(), nullptr);
}

TEST(outside_changes, a_read_only_document_is_written_only_after_asking) {
  reset_window();
  scratch dir;
  auto path = dir.file("locked.txt", "original\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  open_through_dialog(path);
  click("Edit");
  type_into_editor("edited\n");

  // Declined: nothing is written and the edit stays.
  click("Save Ctrl+S");
  EXPECT_EQ(answer_question("Cancel"), k_read_only);
  app().pump_for(0.5);
  EXPECT_EQ(dir.read("locked.txt"), "original\n");
  EXPECT_EQ(editor_text(), "edited\n");

  // Confirmed: written, and still read-only.
  click("Save Ctrl+S");
  EXPECT_EQ(answer_question("Save Anyway"), k_read_only);
  ASSERT_TRUE(wait_status("Saved — " + path)) << status().dump();
  EXPECT_EQ(dir.read("locked.txt"), "edited\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  app().pump_for(1.0);
  EXPECT_EQ(status(), status_is("Saved — " + path, "ok"));
}

}  // namespace
}  // namespace ivrel::testing
