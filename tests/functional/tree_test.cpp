// The folder tree pane and drops in the real window: a folder opened through
// the dialog, the tree following changes on disk, real drags from another program, the shell's drop
// handler, paths handed over as from the command line, names that are not UTF-8, a folder too deep
// to list whole, and the narrow-window rule.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

window_app& app() { return window_app::get(); }

// The question before another document replaces unsaved edits to plain.txt.
json opening_question(const std::string& other) {
  return json::array(
      {"Save changes to plain.txt?", "Opening " + other + " loses the edits that are not saved."});
}

// A folder three levels deep, with a document at each level and a file that
// is no document.
struct library {
  scratch dir;
  std::string root = dir.path() + "/library";
  library() {
    dir.file("library/guide/basics/first-steps.md", "# First steps\n\nOpen a folder.\n");
    dir.file("library/guide/basics/deeper/notes.txt", "plain notes\n");
    dir.file("library/guide/intro.md", "# Introduction\n\nWelcome.\n");
    dir.file("library/journal/2024.txt", "a year\n");
    dir.file("library/README.md", "# Library\n\nThe top.\n");
    dir.file("library/cover.png", "not text");
  }
  std::string path(const std::string& rel) const { return root + "/" + rel; }
};

// Each visible row of the tree, indented two spaces a level, as "▾name" for
// directories and "name" for files; "*" marks the active row.
json rows() {
  return app().js(R"(
    return [...document.querySelectorAll(".tree-row")].map((r) => {
      let depth = -1;
      for (let e = r; e; e = e.parentElement) if (e.matches("ul.tree-list")) depth++;
      return "  ".repeat(depth) + r.textContent + (r.hasAttribute("data-active") ? " *" : "");
    });)");
}

void click_row(const std::string& name) {
  bool found = app()
                   .js(R"(
    const r = [...document.querySelectorAll(".tree-row")]
        .find((e) => e.textContent.replace(/^[▸▾]/, "") === args.name);
    if (r) r.click();
    return Boolean(r);)",
                       {{"name", name}})
                   .get<bool>();
  ASSERT_TRUE(found) << "no row " << name << " in " << rows().dump();
}

bool wait_tree(const std::string& root) {
  return app().wait_for("document.querySelector('.tree-head span')?.textContent === " +
                        json(root).dump());
}

const json k_library_rows = json::array({
    "▾guide",
    "  ▾basics",
    "    ▾deeper",
    "      notes.txt",
    "    first-steps.md",
    "  intro.md",
    "▾journal",
    "  2024.txt",
    "README.md",
});

TEST(tree_pane, opens_a_folder_through_the_dialog_and_a_document_from_it) {
  reset_window();
  library lib;
  app().dialogs().answer(lib.root);
  click("Open folder…");
  ASSERT_TRUE(wait_status("Folder: library")) << status().dump();
  EXPECT_EQ(rows(), k_library_rows);
  EXPECT_EQ(app().js("return document.querySelector('.tree-head span').dataset.tip;"), "library");

  click_row("first-steps.md");
  ASSERT_TRUE(wait_status(lib.path("guide/basics/first-steps.md"))) << status().dump();
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc h1')?.textContent === 'First steps'"));
  EXPECT_EQ(rows()[4], "    first-steps.md *");

  click_titled("Collapse all");
  EXPECT_EQ(rows(), json::array({"▸guide", "▸journal", "README.md"}));
  click_row("guide");
  EXPECT_EQ(rows(), json::array({"▾guide", "  ▸basics", "  intro.md", "▸journal", "README.md"}));
  click_titled("Expand all");
  EXPECT_EQ(rows()[4], "    first-steps.md *");

  // The tree keeps its document when it closes.
  click_titled("Close folder");
  EXPECT_EQ(app().js("return document.querySelector('aside.tree');"), nullptr);
  EXPECT_EQ(status(), status_is(lib.path("guide/basics/first-steps.md"), "info"));
}

// Waits until the tree's rows are `expected`; answers whether they came.
::testing::AssertionResult rows_become(const json& expected) {
  if (app().pump_until([&] { return rows() == expected; }, 10))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rows stayed " << rows().dump();
}

// Another program changes the folder: the tree follows each change, keeps
// what is collapsed and selected, and the open document follows its rename.
TEST(tree_pane, follows_documents_and_folders_created_renamed_and_removed_on_disk) {
  reset_window();
  library lib;
  app().dialogs().answer(lib.root);
  click("Open folder…");
  ASSERT_TRUE(wait_tree("library"));
  click_row("intro.md");
  ASSERT_TRUE(wait_status(lib.path("guide/intro.md"))) << status().dump();
  click_row("basics");  // collapsed
  ASSERT_EQ(rows(), json::parse(R"(["▾guide", "  ▸basics", "  intro.md *", "▾journal",
                                   "  2024.txt", "README.md"])"));
  ASSERT_TRUE(app().pump_until([&] { return app().shell().follows_folder(lib.root); }, 10));

  lib.dir.file("library/guide/added.md", "# Added\n");
  lib.dir.file("library/new/deeper/fresh.txt", "fresh\n");
  lib.dir.file("library/guide/picture.png", "not a document");
  EXPECT_TRUE(rows_become(json::parse(R"(["▾guide", "  ▸basics", "  added.md", "  intro.md *",
      "▾journal", "  2024.txt", "▾new", "  ▾deeper", "    fresh.txt", "README.md"])")));

  fs::rename(lib.path("guide/intro.md"), lib.path("guide/preface.md"));
  fs::rename(lib.path("guide"), lib.path("handbook"));
  EXPECT_TRUE(rows_become(json::parse(R"(["▾handbook", "  ▸basics", "  added.md",
      "  preface.md *", "▾journal", "  2024.txt", "▾new", "  ▾deeper", "    fresh.txt",
      "README.md"])")));
  EXPECT_TRUE(wait_status("intro.md was renamed on disk — now " + lib.path("handbook/preface.md")))
      << status().dump();
  // The renamed document is drawn again under its new reference; it shows on.
  EXPECT_TRUE(
      app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Introduction'"))
      << app().js("return document.querySelector('article.doc')?.textContent ?? null;").dump();

  fs::remove_all(lib.path("journal"));
  fs::remove(lib.path("new/deeper/fresh.txt"));
  EXPECT_TRUE(rows_become(json::parse(R"(["▾handbook", "  ▸basics", "  added.md",
      "  preface.md *", "README.md"])")));

  // The renamed document is still the open one: an edit saves under its new name.
  click("Raw");
  click("Edit");
  set_editor_text("# Preface\n");
  app().js(R"(
    document.querySelector(".editor .cm-content")
        .dispatchEvent(new KeyboardEvent("keydown", { key: "s", ctrlKey: true, bubbles: true }));)");
  ASSERT_TRUE(wait_status("Saved — " + lib.path("handbook/preface.md"))) << status().dump();
  EXPECT_EQ(test::slurp(lib.path("handbook/preface.md")), "# Preface\n");
  EXPECT_FALSE(fs::exists(lib.path("guide/intro.md")));
  reset_window();
}

TEST(tree_pane, splitter_drag_sets_and_keeps_the_width) {
  reset_window();
  library lib;
  app().dialogs().answer(lib.root);
  click("Open folder…");
  ASSERT_TRUE(wait_tree("library"));
  auto drag = [](std::initializer_list<int> xs) {
    return app().js(R"(
      const s = document.querySelector(".splitter");
      const r = s.getBoundingClientRect();
      s.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, clientX: r.left + 2, clientY: r.top + 50 }));
      const seen = [];
      for (const x of args.xs) {
        window.dispatchEvent(new MouseEvent("mousemove", { bubbles: true, clientX: x, clientY: 200 }));
        await new Promise((r) => requestAnimationFrame(r));
        seen.push([document.querySelector("aside.tree").getBoundingClientRect().width,
                   localStorage.getItem("ivrel:treeW"), document.body.style.cursor]);
      }
      window.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
      seen.push(document.body.style.cursor);
      return seen;)",
                    {{"xs", xs}});
  };
  EXPECT_EQ(drag({0, 1000, 333}), json::parse(R"([[160, "160", "col-resize"],
      [640, "640", "col-resize"], [333, "333", "col-resize"], ""])"));
  // A new run opens the folder again, at the width it was left at.
  app().reload();
  ASSERT_TRUE(wait_tree("library"));
  EXPECT_EQ(app().js("return document.querySelector('aside.tree').getBoundingClientRect().width;"),
            333);
  drag({260});
}

// A real drag by another program: the shell takes it, the page sees no drag
// events and no overlay, and the folder and the document both open.
TEST(drops, a_real_drag_of_a_folder_and_a_document_opens_both) {
  reset_window();
  library lib;
  scratch other;
  auto doc = other.file("dropped.md", "# Dropped\n\nFrom another program.\n");
  app().js(R"(
    window.__overlay = false;
    window.__observer = new MutationObserver(() => {
      if (document.querySelector(".app").hasAttribute("data-dragging")) window.__overlay = true;
    });
    window.__observer.observe(document.querySelector(".app"), { attributes: true });)");
  ASSERT_TRUE(app().drag_files({lib.root, doc}, 600, 400));
  ASSERT_TRUE(wait_status(doc)) << status().dump();
  ASSERT_TRUE(wait_tree("library"));
  EXPECT_EQ(rows(), k_library_rows);
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Dropped'"));
  EXPECT_EQ(app().js("window.__observer.disconnect(); return window.__overlay;"), false);
}

TEST(drops, the_shells_drop_handler_covers_the_fine_cases) {
  reset_window();
  library lib;
  scratch other;
  auto a = other.file("a.md", "# A\n");
  auto b = other.file("b.md", "# B\n");
  auto txt = other.file("plain.txt", "just text\n");
  auto png = other.file("photo.png", "png");

  // Two documents: the first opens, the second is ignored.
  app().shell().deliver_drop({a, b}, 300, 300);
  ASSERT_TRUE(wait_status(a)) << status().dump();

  // A folder with a .txt: the tree, fully expanded, and the text in Raw.
  app().shell().deliver_drop({lib.root, txt}, 300, 300);
  ASSERT_TRUE(wait_status(txt)) << status().dump();
  ASSERT_TRUE(wait_tree("library"));
  EXPECT_EQ(rows(), k_library_rows);
  EXPECT_EQ(app().js("return document.querySelector('.seg button[data-on]').textContent;"), "Raw");
  EXPECT_EQ(app().js("return document.querySelector('pre.raw').textContent;"), "just text\n");

  // Nothing usable dropped on the native window: nothing happens at all.
  app().shell().deliver_drop({png}, 300, 300);
  app().shell().deliver_drop({}, 300, 300);
  app().pump_for(0.5);
  EXPECT_EQ(status(), status_is(txt, "info"));

  // A folder alone replaces the tree (every directory expanded again) and
  // leaves the status line and the document as they were.
  click_titled("Collapse all");
  scratch second;
  second.file("shelf/one/two/three.md", "# 3\n");
  app().shell().deliver_drop({second.path() + "/shelf"}, 300, 300);
  ASSERT_TRUE(wait_tree("shelf"));
  EXPECT_EQ(rows(), json::array({"▾one", "  ▾two", "    three.md"}));
  EXPECT_EQ(status(), status_is(txt, "info"));

  // Unsaved edits: the dropped folder still replaces the tree; the document
  // waits for the question, and Cancel keeps the edits.
  click("Edit");
  set_editor_text("edited");
  app().shell().deliver_drop({lib.root, b}, 300, 300);
  ASSERT_TRUE(wait_tree("library"));
  EXPECT_EQ(answer_question("Cancel"), opening_question("b.md"));
  EXPECT_EQ(editor_text(), "edited");
  // ...and so does a click in the tree, where Discard opens the other document.
  click_row("README.md");
  EXPECT_EQ(answer_question("Cancel"), opening_question("README.md"));
  EXPECT_EQ(editor_text(), "edited");
  click_row("README.md");
  EXPECT_EQ(answer_question("Discard"), opening_question("README.md"));
  ASSERT_TRUE(wait_status(lib.path("README.md"))) << status().dump();
  EXPECT_EQ(app().js("return document.querySelector('.editor');"), nullptr);
  EXPECT_EQ(test::slurp(txt), "just text\n");
  reset_window();
}

// Paths given on the command line or by a second launch arrive as a drop.
TEST(drops, paths_from_the_command_line_open_like_a_drop) {
  reset_window();
  library lib;
  app().shell().open_paths({lib.root, lib.path("guide/intro.md")});
  ASSERT_TRUE(wait_status(lib.path("guide/intro.md"))) << status().dump();
  ASSERT_TRUE(wait_tree("library"));
  EXPECT_EQ(rows()[5], "  intro.md *");

  auto missing = lib.dir.path() + "/missing.md";
  app().shell().open_paths({missing});
  ASSERT_TRUE(wait_status("missing.md: No such file or directory (os error 2)")) << status().dump();
  EXPECT_EQ(status()[1], "warn");
  // The document that was open stays.
  EXPECT_EQ(app().js("return document.querySelector('article.doc h1')?.textContent;"),
            "Introduction");

  // Nothing that opens: the warning names what was given.
  lib.dir.file("photo.png", "png");
  app().shell().open_paths({lib.dir.path() + "/photo.png", lib.path("cover.png")});
  ASSERT_TRUE(wait_status(
      "Nothing to open in photo.png, cover.png — Ivrel reads .md and .txt files and folders."))
      << status().dump();
  EXPECT_EQ(status()[1], "warn");
}

// Typed into the editor (from the Raw view) and saved with Ctrl+S.
void edit_and_save(const std::string& text) {
  click("Raw");
  click("Edit");
  set_editor_text(text);
  app().js(R"(
    document.querySelector(".editor .cm-content")
        .dispatchEvent(new KeyboardEvent("keydown", { key: "s", ctrlKey: true, bubbles: true }));)");
}

// Names that are not UTF-8 show with U+FFFD, and still open, save and are
// watched: the page hands back the exact form the host gave it.
TEST(names_not_utf8, open_from_the_tree_save_to_the_same_name_and_are_watched) {
  reset_window();
  scratch dir;
  const std::string fffd = "\xEF\xBF\xBD";
  dir.file("bytes/caf\xE9.md", "# Cafe\n");
  dir.file("bytes/caf\xE8.md", "# Other\n");  // shown alike
  dir.file("bytes/d\xFF/in.md", "# Inside\n");
  const std::string shown = dir.path() + "/bytes/caf" + fffd + ".md";
  app().dialogs().answer(dir.path() + "/bytes");
  click("Open folder…");
  ASSERT_TRUE(wait_status("Folder: bytes")) << status().dump();
  auto listed = rows();
  ASSERT_EQ(listed.size(), 4u) << listed.dump();
  EXPECT_EQ(listed[0], "▾d" + fffd);
  EXPECT_EQ(listed[1], "  in.md");
  EXPECT_EQ(listed[2], "caf" + fffd + ".md");
  EXPECT_EQ(listed[3], "caf" + fffd + ".md");

  // The rows of caf\xE9 and caf\xE8 look alike; the one whose document reads "Cafe" is it.
  auto open_row = [](int i) {
    app().js("document.querySelectorAll('.tree-row.file')[args.i + 1].click();", {{"i", i}});
  };
  open_row(0);
  ASSERT_TRUE(app().wait_for(
      "['Cafe', 'Other'].includes(document.querySelector('article.doc h1')?.textContent)"));
  ASSERT_TRUE(wait_status(shown)) << status().dump();
  const int row_of_e9 =
      app().js("return document.querySelector('article.doc h1').textContent;") == "Cafe" ? 0 : 1;
  open_row(row_of_e9);
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Cafe'"));
  EXPECT_EQ(app().js("return [...document.querySelectorAll('.tree-row.file')]"
                     ".map((r) => r.hasAttribute('data-active'));"),
            json::array({false, row_of_e9 == 0, row_of_e9 == 1}));

  edit_and_save("# Saved\n");
  ASSERT_TRUE(wait_status("Saved — " + shown)) << status().dump();
  EXPECT_EQ(dir.read("bytes/caf\xE9.md"), "# Saved\n");
  EXPECT_EQ(dir.read("bytes/caf\xE8.md"), "# Other\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path() + "/bytes"))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"caf\xE8.md", "caf\xE9.md", "d\xFF"}));

  // Another program rewrites it: the watch sees it and the page reads it again.
  app().pump_for(0.5);
  dir.file("bytes/caf\xE9.md", "# Rewritten\n");
  ASSERT_TRUE(wait_status("Reloaded — " + shown + " changed on disk.")) << status().dump();
  EXPECT_EQ(app().js("return document.querySelector('pre.raw')?.textContent;"), "# Rewritten\n");

  // Inside a folder whose own name is not UTF-8.
  click_row("in.md");
  ASSERT_TRUE(wait_status(dir.path() + "/bytes/d" + fffd + "/in.md")) << status().dump();
  EXPECT_TRUE(app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Inside'"));
  reset_window();
}

TEST(names_not_utf8, a_drop_of_such_a_file_or_folder_opens_it) {
  reset_window();
  scratch dir;
  const std::string fffd = "\xEF\xBF\xBD";
  auto doc = dir.file("\xFFnote.md", "# Dropped bytes\n");
  dir.file("sh\xE9lf/x.md", "# x\n");
  app().shell().deliver_drop({dir.path() + "/sh\xE9lf", doc}, 300, 300);
  ASSERT_TRUE(wait_status(dir.path() + "/" + fffd + "note.md")) << status().dump();
  ASSERT_TRUE(wait_tree("sh" + fffd + "lf"));
  EXPECT_TRUE(
      app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Dropped bytes'"));
  edit_and_save("# Saved bytes\n");
  ASSERT_TRUE(wait_status("Saved — " + dir.path() + "/" + fffd + "note.md")) << status().dump();
  EXPECT_EQ(dir.read("\xFFnote.md"), "# Saved bytes\n");
  reset_window();
}

// A folder nested deeper than the scan lists: the tree shows the levels it
// has, and the status line says why it is shown in part.
TEST(tree_pane, a_folder_nested_too_deep_is_shown_in_part_with_a_warning) {
  reset_window();
  scratch dir;
  std::string rel = "chain";
  for (int level = 0; level <= 130; ++level) {
    dir.file(rel + "/d.md", "# level " + std::to_string(level) + "\n");
    rel += "/a";
  }
  app().dialogs().answer(dir.path() + "/chain");
  click("Open folder…");
  ASSERT_TRUE(wait_status("Folder shown in part — chain: folders nested too deep are left out."))
      << status().dump();
  EXPECT_EQ(status()[1], "warn");
  auto listed = rows();
  ASSERT_EQ(listed.size(), 257u);  // 128 folders, each with its d.md, and the top's d.md
  EXPECT_EQ(listed[127], std::string(2 * 127, ' ') + "▾a");
  EXPECT_EQ(listed[128], std::string(2 * 128, ' ') + "d.md");
  EXPECT_EQ(listed[256], "d.md");
  // Its deepest document opens like any other.
  app().js("[...document.querySelectorAll('.tree-row.file')][0].click();");
  EXPECT_TRUE(
      app().wait_for("document.querySelector('article.doc h1')?.textContent === 'level 128'"));
  reset_window();
}

double inner_width() { return app().js("return window.innerWidth;").get<double>(); }

// Sets the window's width; the view's own minimum is lifted meanwhile, as
// the real window never gets narrower than 760 pixels.
void resize_to(int width) {
  gtk_widget_set_size_request(GTK_WIDGET(app().shell().view()), -1, -1);
  gtk_window_set_default_size(app().shell().window(), width, 800);
  ASSERT_TRUE(app().pump_until([&] { return inner_width() == width; }, 10))
      << "window stayed " << inner_width() << " wide";
  wait_drawn();
}

json tree_shown() {
  return app().js(R"(
    return [getComputedStyle(document.querySelector("aside.tree")).display,
            getComputedStyle(document.querySelector(".splitter")).display];)");
}

TEST(tree_pane, three_levels_in_screenshots_and_no_tree_in_a_narrow_window) {
  reset_window();
  library lib;
  const std::string long_name = "a-name-far-too-long-for-the-pane-to-show-whole-in-one-row.md";
  lib.dir.file("library/" + long_name, "# Long\n");
  app().dialogs().answer(lib.root);
  click("Open folder…");
  ASSERT_TRUE(wait_tree("library"));
  click_row("intro.md");
  ASSERT_TRUE(wait_status(lib.path("guide/intro.md")));
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1') !== null"));
  // A name too long for the pane ends in an ellipsis; its tooltip is the full path.
  EXPECT_EQ(app().js(R"(
    const row = [...document.querySelectorAll(".tree-row.file")]
        .find((r) => r.textContent === args.name);
    const name = row.querySelector(".tree-name");
    return [getComputedStyle(name).textOverflow, name.scrollWidth > name.clientWidth,
            row.dataset.tip];)",
                     {{"name", long_name}}),
            json::array({"ellipsis", true, lib.path(long_name)}));
  app().screenshot("tree-three-levels");
  click("☀️");
  app().screenshot("tree-three-levels-light");
  click("🌙");

  resize_to(640);
  EXPECT_EQ(tree_shown(), json::array({"none", "none"}));
  app().screenshot("tree-narrow-640");
  resize_to(641);
  EXPECT_EQ(tree_shown(), json::array({"flex", "block"}));
  resize_to(1200);
  gtk_widget_set_size_request(GTK_WIDGET(app().shell().view()), 760, 480);
  // The folder and its state outlived the narrow spell.
  EXPECT_EQ(rows()[5], "  intro.md *");
}

// Benchmark, not a check: with IVREL_BENCH_TREE set, a folder of 20,000
// documents (20 directories of 10 of 100 each) is opened through the dialog;
// prints the time from the click, answered at once by the scripted dialog, to
// the tree painted fully expanded, and the times of Collapse all and Expand
// all to the next paint. The scan is also timed alone, by one pick_folder
// call beforehand.
TEST(tree_bench, twenty_thousand_documents) {
  if (!std::getenv("IVREL_BENCH_TREE")) GTEST_SKIP() << "IVREL_BENCH_TREE not set";
  reset_window();
  scratch dir;
  for (int a = 0; a < 20; ++a)
    for (int b = 0; b < 10; ++b)
      for (int c = 0; c < 100; ++c)
        dir.file("big/part-" + std::to_string(a) + "/chapter-" + std::to_string(b) + "/note-" +
                     std::to_string(c) + ".md",
                 "x\n");
  const int runs = 3;
  for (int run = 0; run < runs; ++run) {
    app().reload();
    app().dialogs().answer(dir.path() + "/big");
    app().dialogs().answer(dir.path() + "/big");
    auto t = app().js(R"(
      const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const s0 = performance.now();
      const scanned = await window.__IVREL__.invoke("pick_folder");
      const scan = performance.now() - s0;
      const t0 = performance.now();
      const shown = new Promise((resolve) => {
        const obs = new MutationObserver(() => {
          if (document.querySelector("aside.tree")) { obs.disconnect(); resolve(); }
        });
        obs.observe(document.body, { subtree: true, childList: true });
      });
      [...document.querySelectorAll("button")].find((b) => b.textContent === "Open folder…").click();
      await shown;
      const inserted = performance.now();
      void document.body.offsetHeight;
      const laidOut = performance.now();
      await painted();
      const open = performance.now() - t0;
      const rows = document.querySelectorAll(".tree-row").length;
      let t1 = performance.now();
      document.querySelector('.tree-ops button[data-tip="Collapse all"]').click();
      await painted();
      const collapse = performance.now() - t1;
      const collapsedRows = document.querySelectorAll(".tree-row").length;
      t1 = performance.now();
      document.querySelector('.tree-ops button[data-tip="Expand all"]').click();
      await painted();
      const expand = performance.now() - t1;
      return { open, inserted: inserted - t0, layout: laidOut - inserted, scan, rows, collapse, collapsedRows, expand };)",
                      json::object(), 300);
    std::printf(
        "20,000 documents run %d: click→tree painted %.0f ms (in the page after %.0f ms), %d "
        "rows; Collapse all %.0f ms (%d rows); Expand all %.0f ms\n",
        run, t["open"].get<double>(), t["inserted"].get<double>(), t["rows"].get<int>(),
        t["collapse"].get<double>(), t["collapsedRows"].get<int>(), t["expand"].get<double>());
    std::printf("  of which: the host's scan alone %.0f ms, the page's layout %.0f ms\n",
                t["scan"].get<double>(), t["layout"].get<double>());
  }
  reset_window();
}

}  // namespace
}  // namespace ivrel::testing
