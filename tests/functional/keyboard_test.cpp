// Reading from the keyboard in the real window, with real key presses sent
// through the X server: single keys scrolling and going heading to heading,
// to the find bar, the outline and the tree and back; link hints labelling
// what is in sight and following it as a click would; no key acting while
// the editor or the find field has the focus, nor at all once View ▸
// Single-Key Navigation is off; and a recent document opening again, in a
// later run, where the reader left it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

window_app& app() { return window_app::get(); }

// Paragraphs enough to scroll a screen or two each.
std::string filler(const std::string& word, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += "The " + word + " paragraph " + std::to_string(i) +
           " goes on long enough to wrap across the width of the pane at least once, "
           "so that the document is tall.\n\n";
  return out;
}

// Headings of three levels, each section a screen or more long; links of
// every kind on the first screen.
std::string guide_text() {
  return "# Guide\n\nSee [Install](#install), [the other document](other.md), "
         "[the web page](https://example.org/page) and [the paper](paper.pdf).\n\n"
         "<details><summary>More</summary>\n\nFolded.\n\n</details>\n\n"
         "- [ ] a task\n\n" +
         filler("opening", 12) + "## Install\n\n" + filler("install", 10) + "### Linux\n\n" +
         filler("linux", 10) + "### macOS\n\n" + filler("mac", 10) + "## Use\n\n" +
         filler("use", 10) + "### Daily\n\n" + filler("daily", 10) + "## Links\n\n" +
         filler("closing", 30);
}

struct docs {
  scratch dir;
  std::string guide = dir.file("notes/guide.md", guide_text());
  std::string other = dir.file("notes/other.md", "# Other\n\n" + filler("other", 40));
  std::string paper = dir.file("notes/paper.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
};

docs& files() {
  static docs d;
  return d;
}

double pane_top() { return app().js("return document.querySelector('.pane').scrollTop;"); }

// Waits until the pane is scrolled to `top`, give or take a pixel and a half.
bool wait_top(double top) {
  return app().wait_for("Math.abs(document.querySelector('.pane').scrollTop - " +
                        std::to_string(top) + ") <= 1.5");
}

// The heading whose top is at the pane's top, or "" for none.
const char* const k_heading_at_top = R"js((() => {
    const pane = document.querySelector(".pane").getBoundingClientRect().top;
    const h = [...document.querySelectorAll("article.doc :is(h1,h2,h3,h4,h5,h6)")].find(
      (e) => Math.abs(e.getBoundingClientRect().top - pane) <= 2);
    return h ? h.textContent : "";
  })())js";

std::string heading_at_top() { return app().js(std::string("return ") + k_heading_at_top + ";"); }

// Waits until the heading `text` is at the pane's top ("" for none).
bool wait_heading(const std::string& text) {
  return app().wait_for(std::string(k_heading_at_top) + " === " + json(text).dump());
}

// Waits until `n` labels show.
bool wait_labels(int n) {
  return app().wait_for("document.querySelectorAll('.hint-label:not([data-off])').length === " +
                        std::to_string(n));
}

// What has the focus: the element's tag and class.
std::string focused() {
  return app().js(R"js(
    const e = document.activeElement;
    return e ? `${e.localName}.${e.className}` : "none";)js");
}

// The labels on show, in order, with whether each ends before its target's first letter.
json labels() {
  return app().js(R"js(
    return [...document.querySelectorAll(".hint-label:not([data-off])")].map((l) => l.textContent);)js");
}

bool press(const std::vector<std::string>& keys) { return app().press_keys(keys); }

// Opens the guide with nothing focused, at its top.
void open_guide() {
  reset_window();
  open_through_dialog(files().guide);
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h2') !== null"));
  app().js("document.activeElement?.blur(); document.querySelector('.pane').scrollTop = 0;");
}

TEST(single_keys, scroll_by_lines_pages_and_to_either_end) {
  open_guide();
  const double view = app().js("return document.querySelector('.pane').clientHeight;");
  const double line = app().js(
      "return parseFloat(getComputedStyle(document.querySelector('article.doc p')).lineHeight);");
  const double max = app().js(
      "const p = document.querySelector('.pane'); return p.scrollHeight - p.clientHeight;");
  ASSERT_GT(line, 10);
  ASSERT_GT(max, 3 * view);
  struct row {
    std::vector<std::string> keys;
    double top;
  };
  const double page = view - 2 * line;
  const std::vector<row> rows = {
      {{"j"}, line},     {{"Down"}, 2 * line},  {{"k"}, line},           {{"Up"}, 0},
      {{"space"}, page}, {{"space"}, 2 * page}, {{"shift+space"}, page}, {{"u"}, page - view / 2},
      {{"d"}, page},     {{"G"}, max},          {{"g", "g"}, 0},         {{"End"}, max},
      {{"Home"}, 0},
  };
  for (const auto& r : rows) {
    ASSERT_TRUE(press(r.keys));
    EXPECT_TRUE(wait_top(r.top)) << r.keys.front() << " left the pane at " << pane_top() << ", not "
                                 << r.top;
  }
  // The focus stayed where it was: nowhere in particular.
  EXPECT_EQ(focused(), "body.");
}

TEST(single_keys, go_heading_to_heading_of_any_level_or_of_the_same_or_a_higher_one) {
  open_guide();
  struct row {
    std::string key;
    std::string heading;
  };
  // Guide (1), Install (2), Linux (3), macOS (3), Use (2), Daily (3), Links (2).
  const std::vector<row> rows = {
      {"bracketright", "Guide"}, {"bracketright", "Install"}, {"bracketright", "Linux"},
      {"braceright", "macOS"},   {"braceright", "Use"},       {"braceright", "Links"},
      {"braceleft", "Use"},      {"bracketleft", "macOS"},    {"braceleft", "Linux"},
      {"braceleft", "Install"},  {"bracketleft", "Guide"},
  };
  for (const auto& r : rows) {
    ASSERT_TRUE(press({r.key}));
    EXPECT_TRUE(wait_heading(r.heading)) << r.key << " went to " << heading_at_top();
  }
  // Nothing of a level as high as the top heading's follows it: } stays, and ] goes on.
  ASSERT_TRUE(press({"braceright", "bracketright"}));
  EXPECT_TRUE(wait_heading("Install")) << heading_at_top();
  // Halfway through a section, [ goes back to its own heading.
  ASSERT_TRUE(press({"bracketright", "bracketright", "bracketright", "j", "j"}));
  ASSERT_TRUE(wait_heading("")) << heading_at_top();
  ASSERT_TRUE(press({"bracketleft"}));
  EXPECT_TRUE(wait_heading("Use")) << heading_at_top();
}

TEST(single_keys, go_to_the_find_bar_outline_tree_and_help_and_come_back) {
  reset_window();
  app().dialogs().answer(files().dir.at("notes"));
  click("Open folder…");
  ASSERT_TRUE(app().wait_for("document.querySelector('.tree') !== null"));
  open_through_dialog(files().guide);
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h2') !== null"));
  app().js("document.activeElement?.blur(); document.querySelector('.pane').scrollTop = 0;");

  // / opens the find bar; what is typed goes into its field, and nothing moves.
  ASSERT_TRUE(press({"slash"}));
  ASSERT_TRUE(app().wait_for("document.activeElement?.className === 'find-field'"));
  ASSERT_TRUE(app().type_text("paragraph 3 "));
  // The keys arrive one by one: the count may show the first match before the last key is in.
  EXPECT_TRUE(app().wait_for("document.querySelector('.find-field').value === 'paragraph 3 '"))
      << app().js("return document.querySelector('.find-field').value;");
  ASSERT_TRUE(
      app().wait_for("/^1 of \\d+$/.test(document.querySelector('.find-count').textContent)"));
  EXPECT_EQ(pane_top(), 0);
  // Out of the field (Esc), n and N go through the matches again, the focus staying in the view.
  ASSERT_TRUE(press({"Escape"}));
  ASSERT_TRUE(app().wait_for("document.querySelector('.find-bar') === null"));
  ASSERT_TRUE(press({"n"}));
  ASSERT_TRUE(app().wait_for("/^1 of /.test(document.querySelector('.find-count')?.textContent)"));
  EXPECT_NE(focused(), "input.find-field");
  ASSERT_TRUE(press({"n"}));
  EXPECT_TRUE(app().wait_for("/^2 of /.test(document.querySelector('.find-count').textContent)"));
  ASSERT_TRUE(press({"N"}));
  EXPECT_TRUE(app().wait_for("/^1 of /.test(document.querySelector('.find-count').textContent)"));
  app().js("document.querySelector('[aria-label=\"Close the find bar (Esc)\"]').click();");

  // o shows the outline and goes there; keys there are its own, Esc comes back.
  const bool outline_was = app().js("return document.querySelector('nav.outline') !== null;");
  ASSERT_TRUE(press({"o"}));
  ASSERT_TRUE(app().wait_for("document.activeElement?.closest('nav.outline') != null"));
  const double before = pane_top();
  ASSERT_TRUE(press({"j", "Escape"}));
  EXPECT_TRUE(app().wait_for("document.activeElement === document.querySelector('main.pane')"))
      << focused();
  EXPECT_EQ(pane_top(), before);
  if (!outline_was) {
    ASSERT_TRUE(press({"ctrl+shift+o"}));
  }

  // t goes to the folder tree's entry of the open document; Esc comes back.
  ASSERT_TRUE(press({"t"}));
  ASSERT_TRUE(app().wait_for("document.activeElement?.getAttribute('role') === 'treeitem'"));
  EXPECT_EQ(app().js("return document.activeElement.getAttribute('aria-label');"), "guide.md");
  ASSERT_TRUE(press({"Escape"}));
  EXPECT_TRUE(app().wait_for("document.activeElement === document.querySelector('main.pane')"))
      << focused();

  // ? shows the keyboard shortcuts, with these keys under their own heading.
  ASSERT_TRUE(press({"question"}));
  ASSERT_TRUE(app().wait_for("document.querySelector('.help') !== null"));
  EXPECT_EQ(app().js(R"js(
    return [...document.querySelectorAll(".help h3")].some(
      (h) => h.textContent === "Single-Key Navigation");)js"),
            true);
  app().screenshot("single-keys-help-dark");
  app().js("document.documentElement.setAttribute('data-theme', 'light');");
  app().screenshot("single-keys-help-light");
  app().js("document.documentElement.setAttribute('data-theme', 'dark');");
  // The dialog holds the keys: j scrolls nothing behind it.
  ASSERT_TRUE(press({"j", "Escape"}));
  EXPECT_TRUE(app().wait_for("document.querySelector('.help') === null"));
  EXPECT_EQ(pane_top(), before);
  reset_window();
}

TEST(single_keys, back_and_forward_between_documents) {
  open_guide();
  open_through_dialog(files().other);
  app().js("document.activeElement?.blur();");
  ASSERT_TRUE(press({"H"}));
  EXPECT_TRUE(wait_status(files().guide)) << status().dump();
  ASSERT_TRUE(press({"L"}));
  EXPECT_TRUE(wait_status(files().other)) << status().dump();
}

TEST(single_keys, do_nothing_while_the_editor_has_the_focus) {
  open_guide();
  click("Raw");
  click("Edit");
  ASSERT_TRUE(wait_editor());
  app().js(std::string(k_editor_view) + R"js(
    const view = editorView();
    view.focus();
    view.dispatch({ selection: { anchor: 0 } });)js");
  ASSERT_TRUE(press({"j", "G", "f", "slash", "space"}));
  EXPECT_TRUE(app().wait_for(
      "document.querySelector('.editor').editorView.state.doc.toString().startsWith('jGf/ # "
      "Guide')"));
  EXPECT_EQ(app().js("return document.querySelectorAll('.hint-label').length;"), 0);
  EXPECT_EQ(app().js("return document.querySelector('.find-bar') === null;"), true);
  reset_window();
}

// The links, checkboxes and summaries of the article in sight, as the page sees them.
json targets_in_sight() {
  return app().js(R"js(
    const box = document.querySelector(".pane").getBoundingClientRect();
    return [...document.querySelectorAll(
        "article.doc :is(a[href], input[type=checkbox]:not(:disabled), summary)")]
      .filter((e) => {
        const r = e.getBoundingClientRect();
        return r.bottom > box.top && r.top < box.bottom && r.height > 0;
      })
      .map((e) => e.textContent);)js");
}

// Each label on show and its target: [label, target text, the side it sits
// on, what is wrong with its place ("" for nothing)]. A label must lie within
// a few pixels of its target's first letter — above, before or below it — and
// cover no target's letters (its own or another's) and no other label.
json label_places() {
  return app().js(R"js(
    const ls = [...document.querySelectorAll(".hint-label:not([data-off])")];
    const box = document.querySelector(".pane").getBoundingClientRect();
    const ts = [...document.querySelectorAll(
        "article.doc :is(a[href], input[type=checkbox]:not(:disabled), summary)")]
      .filter((e) => {
        const r = e.getBoundingClientRect();
        return r.bottom > box.top && r.top < box.bottom && r.height > 0;
      });
    const covers = (a, b) =>
      Math.min(a.right, b.right) - Math.max(a.left, b.left) > 1.5 &&
      Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 1.5;
    // A line's letters: its box less the room above the capitals and below
    // the baseline, where a label over the gap between two lines may reach.
    const letters = (r, size) =>
      ({ left: r.left, right: r.right, top: r.top + 0.15 * size, bottom: r.bottom - 0.25 * size });
    const boxes = ls.map((l) => l.getBoundingClientRect());
    return ls.map((l, i) => {
      const a = boxes[i];
      const t = ts[i].getClientRects()[0];
      // The distance from the label to the target's first letter's corner.
      const dx = Math.max(a.left - t.left, t.left - a.right, 0);
      const dy = Math.max(a.top - t.bottom, t.top - a.bottom, 0);
      const wrong = [];
      if (dx > 4 || dy > 2) wrong.push(`away from its target by ${dx}, ${dy}`);
      ts.forEach((o) => {
        const size = parseFloat(getComputedStyle(o).fontSize);
        if ([...o.getClientRects()].some((r) => covers(a, letters(r, size))))
          wrong.push(`covers ${o.textContent}`);
      });
      boxes.forEach((o, j) => {
        if (j !== i && covers(a, o)) wrong.push(`covers label ${ls[j].textContent}`);
      });
      return [l.textContent, ts[i].textContent, l.dataset.place, wrong.join("; ")];
    });)js");
}

// Expects every label on show in its place.
void expect_labels_in_place() {
  const json places = label_places();
  ASSERT_FALSE(places.empty());
  for (const auto& p : places) EXPECT_EQ(p[3], "") << p.dump();
}

TEST(link_hints, label_what_is_in_sight_and_follow_it_as_a_click_would) {
  open_guide();
  ASSERT_TRUE(press({"f"}));
  ASSERT_TRUE(wait_labels(5)) << labels().dump();
  // The five targets of the first screen (the task's disabled checkbox does nothing: no label).
  EXPECT_EQ(targets_in_sight(),
            json::array({"Install", "the other document", "the web page", "the paper", "More"}));
  EXPECT_EQ(labels(), json::array({"a", "s", "d", "f", "g"}));
  expect_labels_in_place();
  app().screenshot("link-hints-dark");
  app().js("document.documentElement.setAttribute('data-theme', 'light');");
  app().screenshot("link-hints-light");
  app().js("document.documentElement.setAttribute('data-theme', 'dark');");

  // The labels stay with their links as the pane scrolls.
  app().js("document.querySelector('.pane').scrollTop = 40;");
  app().pump_for(0.2);
  expect_labels_in_place();
  app().js("document.querySelector('.pane').scrollTop = 0;");

  // Typing a label follows it: the fragment link moves to its heading.
  ASSERT_TRUE(press({"a"}));
  EXPECT_TRUE(wait_heading("Install")) << heading_at_top();
  EXPECT_TRUE(wait_labels(0));

  // Esc, or a key that is no label, takes the labels away and does nothing else.
  ASSERT_TRUE(press({"Home", "f"}));
  ASSERT_TRUE(wait_labels(5));
  ASSERT_TRUE(press({"Escape"}));
  EXPECT_TRUE(wait_labels(0));
  ASSERT_TRUE(press({"f", "j", "f"}));
  ASSERT_TRUE(wait_labels(5));
  EXPECT_EQ(pane_top(), 0);
  ASSERT_TRUE(press({"Escape"}));
  EXPECT_TRUE(wait_labels(0));

  // The summary opens its details; the web link goes to the desktop.
  ASSERT_TRUE(press({"f", "g"}));
  EXPECT_TRUE(app().wait_for("document.querySelector('article.doc details').open"));
  const auto uris = app().opened_uris().size();
  ASSERT_TRUE(press({"f", "d"}));
  ASSERT_TRUE(app().pump_until([&] { return app().opened_uris().size() > uris; }, 10));
  EXPECT_EQ(app().opened_uris().back(), "https://example.org/page");

  // F hands the paper to the desktop as a click would, and the other document
  // too instead of opening it here (a text document is refused as anything a
  // link names that could run as a program is).
  ASSERT_TRUE(press({"F", "f"}));
  ASSERT_TRUE(app().pump_until([&] { return app().opened_uris().size() > uris + 1; }, 10));
  EXPECT_EQ(app().opened_uris().back(), "file://" + files().paper);
  ASSERT_TRUE(press({"F", "s"}));
  EXPECT_TRUE(wait_status("Not opened — other.md: it could run as a program.")) << status().dump();
  // f opens it in the window.
  ASSERT_TRUE(press({"f", "s"}));
  EXPECT_TRUE(wait_status(files().other)) << status().dump();
  reset_window();
}

TEST(link_hints, label_links_close_together_without_covering_their_text) {
  reset_window();
  scratch dir;
  // Links side by side in a sentence, lines of them one under another, a link
  // at the start of a line and one wrapped across two.
  std::string text = "# Links\n\n";
  for (int i = 0; i < 24; ++i)
    text += "[link " + std::to_string(i) + "](#s" + std::to_string(i) + "), ";
  text +=
      "and [a link long enough that it goes on from the end of one line to the start of the "
      "next](#long).\n\n";
  for (int i = 0; i < 4; ++i) text += "[row " + std::to_string(i) + "](#r) under\n";
  open_through_dialog(dir.file("links.md", text));
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc a[href=\"#long\"]') !== null"));
  ASSERT_GT(app()
                .js("return document.querySelector('a[href=\"#long\"]').getClientRects().length;")
                .get<int>(),
            1);
  app().js("document.activeElement?.blur(); document.querySelector('.pane').scrollTop = 0;");
  ASSERT_TRUE(press({"f"}));
  ASSERT_TRUE(wait_labels(29)) << labels().dump();
  expect_labels_in_place();
  app().screenshot("link-hints-close-dark");
  app().js("document.documentElement.setAttribute('data-theme', 'light');");
  app().screenshot("link-hints-close-light");
  app().js("document.documentElement.setAttribute('data-theme', 'dark');");
  ASSERT_TRUE(press({"Escape"}));
  EXPECT_TRUE(wait_labels(0));
  reset_window();
}

TEST(link_hints, label_the_empty_screen_and_say_when_nothing_is_in_sight) {
  open_guide();
  click("Raw");
  ASSERT_TRUE(app().wait_for("document.querySelector('pre.raw') !== null"));
  ASSERT_TRUE(press({"f"}));
  EXPECT_TRUE(wait_status("No links in sight to label.")) << status().dump();
  reset_window();
  app().js("document.activeElement?.blur();");
  // The empty screen's recent entries and its checkbox.
  const int entries = app().js("return document.querySelectorAll('.empty .recent-item').length;");
  ASSERT_GT(entries, 0);
  ASSERT_TRUE(press({"f"}));
  EXPECT_TRUE(wait_labels(entries + 1)) << labels().dump();
  ASSERT_TRUE(press({"Escape"}));
  EXPECT_TRUE(wait_labels(0));
}

// Sets View ▸ Single-Key Navigation as the menu does when chosen.
void choose_single_keys() {
  GActionGroup* actions = G_ACTION_GROUP(gtk_window_get_application(app().shell().window()));
  g_action_group_activate_action(actions, "single-keys", nullptr);
}

bool single_keys_checked() {
  GActionGroup* actions = G_ACTION_GROUP(gtk_window_get_application(app().shell().window()));
  GVariant* state = g_action_group_get_action_state(actions, "single-keys");
  const bool on = g_variant_get_boolean(state);
  g_variant_unref(state);
  return on;
}

// Presses `keys`, then Ctrl+= as a mark after them: once the zoom shows
// 110%, the keys before it have been handled. Resets the zoom.
void press_then_mark(const std::vector<std::string>& keys) {
  std::vector<std::string> all = keys;
  all.push_back("ctrl+equal");
  ASSERT_TRUE(press(all));
  ASSERT_TRUE(app().wait_for(
      "[...document.querySelectorAll('.status .badge')].some((b) => b.textContent === '110%')"));
  ASSERT_TRUE(press({"ctrl+0"}));
}

TEST(single_keys, turn_off_in_the_view_menu_and_stay_off) {
  open_guide();
  ASSERT_TRUE(app().pump_until([] { return single_keys_checked(); }, 5));
  choose_single_keys();
  ASSERT_TRUE(wait_status("Single-key navigation off.")) << status().dump();
  EXPECT_EQ(app().js("return localStorage.getItem('ivrel:singleKeys');"), "false");
  press_then_mark({"j", "G", "f", "bracketright", "question"});
  EXPECT_EQ(pane_top(), 0);
  EXPECT_EQ(app().js("return document.querySelectorAll('.hint-label').length;"), 0);
  EXPECT_EQ(app().js("return document.querySelector('.help') === null;"), true);

  // A new run keeps it off, and the menu shows it so.
  app().reload();
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h2') !== null"));
  EXPECT_TRUE(app().pump_until([] { return !single_keys_checked(); }, 5));
  app().js("document.activeElement?.blur(); document.querySelector('.pane').scrollTop = 0;");
  press_then_mark({"j"});
  EXPECT_EQ(pane_top(), 0);

  choose_single_keys();
  ASSERT_TRUE(wait_status("Single-key navigation on.")) << status().dump();
  EXPECT_TRUE(single_keys_checked());
  ASSERT_TRUE(press({"j"}));
  EXPECT_TRUE(app().wait_for("document.querySelector('.pane').scrollTop > 0"));
  reset_window();
}

// What the page keeps of the guide's place for the next run.
json kept_place() {
  return app().js(R"js(
    const all = JSON.parse(localStorage.getItem("ivrel:places") ?? "{}");
    return all[args.path] ?? null;)js",
                  {{"path", files().guide}});
}

// How far the pane's top is below the top of the heading `text`.
double below(const std::string& text) {
  return app().js(R"js(
    const h = [...document.querySelectorAll("article.doc :is(h1,h2,h3)")].find(
      (e) => e.textContent === args.text);
  return document.querySelector(".pane").getBoundingClientRect().top -
         h.getBoundingClientRect().top;)js",
                  {{"text", text}});
}

TEST(places_between_runs, a_recent_document_opens_where_the_reader_left_it) {
  open_guide();
  app().js("localStorage.removeItem('ivrel:places');");
  // Under "Use", a little way into it.
  ASSERT_TRUE(press(
      {"bracketright", "bracketright", "bracketright", "bracketright", "bracketright", "j", "j"}));
  // Kept once the pane has stayed still a moment.
  ASSERT_TRUE(app().wait_for("JSON.parse(localStorage.getItem('ivrel:places') ?? '{}')[" +
                             json(files().guide).dump() + "]?.offset > 0"))
      << kept_place().dump();
  const double line = app().js(
      "return parseFloat(getComputedStyle(document.querySelector('article.doc p')).lineHeight);");
  const double offset = below("Use");
  ASSERT_NEAR(offset, 2 * line, 1.5);
  EXPECT_EQ(kept_place()["heading"], "use");
  EXPECT_NEAR(kept_place()["offset"].get<double>(), offset, 1);

  // The next run reopens it there, and says so once.
  app().reload();
  ASSERT_TRUE(wait_status("Back where you left off — Use")) << status().dump();
  EXPECT_NEAR(below("Use"), offset, 1.5);

  // Closed, then changed on disk while nothing showed it: opened from the
  // recent list, it comes back to the same heading, at its top.
  reset_window();
  {
    std::string text = guide_text();
    text.insert(text.find("## Use"), filler("inserted", 3));
    files().dir.file("notes/guide.md", text);
  }
  app().js(R"js([...document.querySelectorAll(".recent-item")].find(
      (b) => b.title === args.path).click();)js",
           {{"path", files().guide}});
  ASSERT_TRUE(wait_status("Back where you left off — Use")) << status().dump();
  EXPECT_NEAR(below("Use"), 0, 1.5);

  // A heading that is gone since: the top, with nothing said.
  reset_window();
  {
    std::string text = guide_text();
    text.replace(text.find("## Use"), 6, "## Usage");
    files().dir.file("notes/guide.md", text);
  }
  app().js(R"js([...document.querySelectorAll(".recent-item")].find(
      (b) => b.title === args.path).click();)js",
           {{"path", files().guide}});
  ASSERT_TRUE(wait_status(files().guide)) << status().dump();
  // All in, and a frame after: where the document was put is where it stays.
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc h2') && "
                     "!document.querySelector('article.doc').hasAttribute('aria-busy')"));
  wait_drawn();
  EXPECT_EQ(pane_top(), 0);
  EXPECT_EQ(status(), status_is(files().guide, "info"));
  files().dir.file("notes/guide.md", guide_text());
  reset_window();
}

}  // namespace
}  // namespace ivrel::testing
