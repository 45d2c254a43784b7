// Find in Folder in the real window: opened with a real Ctrl+Shift+F over an
// opened folder, a query typed, its results by document, a result opened
// with the keyboard at its match (raw and rendered), Esc back to the tree;
// the menu item and the shortcut list following the folder, a pattern that
// does not compile, results gone stale when the folder changes, and the open
// document's unsaved edits searched.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

struct library {
  scratch dir;
  std::string root = dir.path() + "/library";
  library() {
    dir.file("library/guide/intro.md",
             "# Introduction\n\nThe needle is here.\n\nAnother **needle** line.\n");
    dir.file("library/guide/notes.txt", "plain\nneedle in raw text\nmore\nneedle again\n");
    dir.file("library/README.md", "# Library\n\nNothing to find.\n");
    dir.file("library/cover.png", "needle");
  }
  std::string path(const std::string& rel) const { return root + "/" + rel; }
};

void open_folder(const library& lib) {
  app().dialogs().answer(lib.root);
  click("Open folder…");
  ASSERT_TRUE(
      app().wait_for("document.querySelector('.tree-head span')?.textContent === 'library'"));
  // Until the folder watch has made its first scan, what it finds may still
  // come in as a change to the folder and leave a search's results stale.
  ASSERT_TRUE(app().pump_until([&] { return app().shell().follows_folder(lib.root); }, 10));
}

// The results as shown: each document as "name (dir) count", each line as
// "  N: text" with [ ] around the marks; "*" after the chosen line.
json results() {
  return app().js(R"(
    return [...document.querySelectorAll(".ff-rows > *")].map((r) => {
      if (r.classList.contains("ff-doc")) {
        const dir = r.querySelector(".ff-dir")?.textContent;
        return r.querySelector(".ff-name").textContent + (dir ? ` (${dir})` : "") + " " +
            (r.querySelector(".ff-count")?.textContent ?? "");
      }
      if (!r.classList.contains("ff-line")) return r.textContent;
      const text = [...r.querySelector(".ff-text").childNodes]
          .map((n) => (n.nodeName === "MARK" ? `[${n.textContent}]` : n.textContent)).join("");
      return `  ${r.querySelector(".ff-num").textContent}: ${text}` +
          (r.getAttribute("aria-selected") === "true" ? " *" : "");
    });)");
}

// Types `text` into the focused field key by key, and waits until the field
// holds all of it: a search may answer for the first keys before the last is in.
bool type_pattern(const std::string& text) {
  return app().type_text(text) &&
         app().wait_for("document.activeElement?.value === " + json(text).dump());
}

// Waits until the results read `want` (those of a search for fewer keys may show first).
bool results_become(const json& want) {
  return app().pump_until([&] { return results() == want; }, 10);
}

bool wait_lines(int n) {
  return app().wait_for("document.querySelectorAll('.ff-line').length === " + std::to_string(n) +
                        " && !document.querySelector('.ff-status').textContent.includes('so far')");
}

// The find bar's count and the text and line of its current match in what is shown.
json find_bar() {
  return app().js(R"(
    const bar = document.querySelector(".find-bar");
    const current = CSS.highlights.get("find-current");
    let match = null, line = null;
    if (current) {
      const [r] = [...current];
      const range = document.createRange();
      range.setStart(r.startContainer, r.startOffset);
      range.setEnd(r.endContainer, r.endOffset);
      match = range.toString();
      const shown = document.querySelector("pre.raw, article.doc");
      const before = document.createRange();
      before.setStart(shown, 0);
      before.setEnd(r.startContainer, r.startOffset);
      line = before.toString().split("\n").length;
    }
    return {
      query: bar?.querySelector(".find-field").value ?? null,
      count: bar?.querySelector(".find-count").textContent ?? null,
      match, line,
      view: document.querySelector("pre.raw") ? "raw" : "rendered",
    };)");
}

// Sets the pane's toggle named `label` (the toggles are remembered).
void set_toggle(const std::string& label, bool on) {
  app().js(R"(
    const b = document.querySelector(`.ff-toggles [aria-label="${args.label}"]`);
    if ((b.getAttribute("aria-pressed") === "true") !== args.on) b.click();)",
           {{"label", label}, {"on", on}});
}

// Screenshots of the window as it is now, in the dark and the light mode.
void in_both_modes(const std::string& name) {
  for (std::string mode : {"dark", "light"}) {
    if (mode == "light") click_titled("Switch to light mode");
    ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === '" + mode + "'"));
    app().screenshot(name + "-" + mode);
  }
  click_titled("Switch to dark mode");
}

bool action_enabled(const char* name) {
  GtkApplication* a = gtk_window_get_application(app().shell().window());
  return g_action_group_get_action_enabled(G_ACTION_GROUP(a), name);
}

TEST(folder_find, searches_the_folder_from_the_keyboard_and_opens_a_result_at_its_match) {
  reset_window();
  library lib;
  open_folder(lib);

  // A real key press, as the user makes it.
  ASSERT_TRUE(app().press_keys({"ctrl+shift+f"}));
  ASSERT_TRUE(app().wait_for("document.activeElement?.classList.contains('ff-field')"));
  EXPECT_EQ(app().js("return document.querySelector('.tree-list') === null;"), true);
  for (const char* t : {"Match case", "Whole words", "Regular expression"}) set_toggle(t, false);
  ASSERT_TRUE(type_pattern("needle"));
  ASSERT_TRUE(wait_lines(4)) << results().dump();
  EXPECT_TRUE(results_become(json::array({
      "intro.md (guide) 2",
      "  3: The [needle] is here.",
      "  5: Another **[needle]** line.",
      "notes.txt (guide) 2",
      "  2: [needle] in raw text",
      "  4: [needle] again",
  }))) << results().dump();
  EXPECT_EQ(app().js("return document.querySelector('.ff-status').textContent;"),
            "4 matching lines in 2 documents");

  in_both_modes("folder-find-results");

  // ↓ three times chooses the third line; Enter opens it in the Raw view at that line.
  ASSERT_TRUE(app().press_keys({"Down", "Down", "Down"}));
  EXPECT_EQ(results()[4], "  2: [needle] in raw text *");
  EXPECT_EQ(
      app().js("return document.querySelector('.ff-field').getAttribute("
               "'aria-activedescendant') === document.querySelector('[aria-selected=true]').id;"),
      true);
  ASSERT_TRUE(app().press_keys({"Return"}));
  ASSERT_TRUE(app().wait_for("document.querySelector('.find-count')?.textContent === '1 of 2'"))
      << find_bar().dump();
  EXPECT_EQ(find_bar(), json({{"query", "needle"},
                              {"count", "1 of 2"},
                              {"match", "needle"},
                              {"line", 2},
                              {"view", "raw"}}));
  EXPECT_TRUE(wait_status(lib.path("guide/notes.txt")));
  in_both_modes("folder-find-opened");
  // The focus stays with the results, so the next one is a key away.
  EXPECT_EQ(app().js("return document.activeElement?.className;"), "ff-field");

  // The second line of the rendered intro: the rendered view's second match.
  ASSERT_TRUE(app().press_keys({"Up"}));
  ASSERT_TRUE(app().press_keys({"Return"}));
  ASSERT_TRUE(
      app().wait_for("document.querySelector('.find-count')?.textContent === '2 of 2' && "
                     "document.querySelector('article.doc') !== null"))
      << find_bar().dump();
  auto bar = find_bar();
  EXPECT_EQ(bar["view"], "rendered");
  EXPECT_EQ(bar["match"], "needle");
  EXPECT_EQ(bar["query"], "needle");

  // A click on the first line: the document on show is not read again.
  ASSERT_TRUE(real_click(".ff-line"));
  ASSERT_TRUE(app().wait_for("document.querySelector('.find-count')?.textContent === '1 of 2'"))
      << find_bar().dump();

  // Esc brings the tree back; the find bar keeps its query.
  ASSERT_TRUE(app().press_keys({"Escape"}));
  ASSERT_TRUE(
      app().wait_for("document.querySelector('.folder-find') === null && "
                     "document.querySelector('.tree-list') !== null"));
  EXPECT_EQ(find_bar()["query"], "needle");
  reset_window();
}

TEST(folder_find, counts_matches_and_opens_a_first_line_behind_a_byte_order_mark_at_its_match) {
  reset_window();
  library lib;
  lib.dir.file("library/marked.txt", "\xEF\xBB\xBFneedle one, needle two\nneedle three\n");
  open_folder(lib);
  ASSERT_TRUE(app().press_keys({"ctrl+shift+f"}));
  ASSERT_TRUE(app().wait_for("document.activeElement?.classList.contains('ff-field')"));
  for (const char* t : {"Match case", "Whole words", "Regular expression"}) set_toggle(t, false);
  ASSERT_TRUE(type_pattern("needle"));
  ASSERT_TRUE(wait_lines(6)) << results().dump();
  // The badge counts matches, the summary lines.
  EXPECT_TRUE(results_become(json::array({
      "intro.md (guide) 2",
      "  3: The [needle] is here.",
      "  5: Another **[needle]** line.",
      "notes.txt (guide) 2",
      "  2: [needle] in raw text",
      "  4: [needle] again",
      "marked.txt 3",
      "  1: [needle] one, [needle] two",
      "  2: [needle] three",
  }))) << results().dump();
  EXPECT_EQ(app().js("return document.querySelector('.ff-status').textContent;"),
            "6 matching lines in 3 documents");
  EXPECT_EQ(app().js("return [...document.querySelectorAll('.ff-count')].map((c) => "
                     "c.dataset.tip);"),
            json::array({"2 matches on 2 lines", "2 matches on 2 lines", "3 matches on 2 lines"}));

  // Its first line opens at that line's first match, as the page shows the text.
  ASSERT_TRUE(app().press_keys({"Down", "Down", "Down", "Down", "Down"}));
  EXPECT_EQ(results()[7], "  1: [needle] one, [needle] two *");
  ASSERT_TRUE(app().press_keys({"Return"}));
  ASSERT_TRUE(app().wait_for("document.querySelector('.find-count')?.textContent === '1 of 3'"))
      << find_bar().dump();
  EXPECT_EQ(find_bar(), json({{"query", "needle"},
                              {"count", "1 of 3"},
                              {"match", "needle"},
                              {"line", 1},
                              {"view", "raw"}}));
  ASSERT_TRUE(app().press_keys({"Escape"}));
  reset_window();
}

TEST(folder_find, follows_the_folder_refuses_a_bad_pattern_and_searches_unsaved_edits) {
  reset_window();
  // Without a folder the menu item is off and the shortcut says what it needs.
  ASSERT_TRUE(app().pump_until([] { return !action_enabled("find-in-folder"); }, 10));
  ASSERT_TRUE(app().press_keys({"ctrl+shift+f"}));
  EXPECT_TRUE(wait_status("Find in Folder needs a folder opened with Open folder…"));
  EXPECT_EQ(app().js("return document.querySelector('.folder-find') === null;"), true);

  library lib;
  open_folder(lib);
  ASSERT_TRUE(app().pump_until([] { return action_enabled("find-in-folder"); }, 10));
  ASSERT_TRUE(app().press_keys({"F1"}));
  ASSERT_TRUE(app().wait_for("document.querySelector('.help') !== null"));
  EXPECT_EQ(app().js("return [...document.querySelectorAll('.help-line')].some((l) => "
                     "l.textContent === 'Ctrl+Shift+FFind in the folder');"),
            true);
  ASSERT_TRUE(app().press_keys({"Escape"}));

  // The menu's item opens the pane too.
  GtkApplication* a = gtk_window_get_application(app().shell().window());
  g_action_group_activate_action(G_ACTION_GROUP(a), "find-in-folder", nullptr);
  ASSERT_TRUE(app().wait_for("document.activeElement?.classList.contains('ff-field')"));

  // A pattern that does not compile says why under the field.
  set_toggle("Match case", false);
  set_toggle("Whole words", false);
  set_toggle("Regular expression", true);
  ASSERT_TRUE(app().type_text("(nee"));
  ASSERT_TRUE(app().wait_for("document.querySelector('.ff-error') !== null"));
  EXPECT_EQ(app().js("return document.querySelector('.ff-error').textContent;"),
            "missing closing parenthesis at the end");
  in_both_modes("folder-find-error");
  ASSERT_TRUE(app().type_text("dle)"));
  ASSERT_TRUE(wait_lines(4));
  EXPECT_EQ(app().js("return document.querySelector('.ff-error') === null;"), true);

  // A document added on disk: the results are not shown as they stand.
  lib.dir.file("library/later.md", "a needle added later\n");
  ASSERT_TRUE(app().wait_for("document.querySelector('.ff-stale') !== null", 20));
  EXPECT_EQ(app().js("return document.querySelector('.ff-stale p').textContent;"),
            "The folder changed — search again");
  EXPECT_EQ(app().js("return document.querySelectorAll('.ff-line').length;"), 0);
  in_both_modes("folder-find-stale");
  click_in(".ff-stale", "Search again");
  ASSERT_TRUE(wait_lines(5)) << results().dump();

  // The open document's edits are searched, not its file.
  ASSERT_TRUE(app().press_keys({"Escape"}));
  ASSERT_TRUE(app().wait_for("document.querySelector('.tree-list') !== null"));
  open_through_dialog(lib.path("guide/notes.txt"));
  click("Edit");
  set_editor_text("plain\nzebra only in the edits\n");
  g_action_group_activate_action(G_ACTION_GROUP(a), "find-in-folder", nullptr);
  ASSERT_TRUE(app().wait_for("document.activeElement?.classList.contains('ff-field')"));
  set_toggle("Regular expression", false);
  ASSERT_TRUE(app().press_keys({"ctrl+a"}));
  ASSERT_TRUE(type_pattern("zebra"));
  EXPECT_TRUE(
      results_become(json::array({"notes.txt (guide) 1", "  2: [zebra] only in the edits"})))
      << results().dump();
  ASSERT_TRUE(app().press_keys({"Escape"}));
  reset_window();
}

}  // namespace
}  // namespace ivrel::testing
