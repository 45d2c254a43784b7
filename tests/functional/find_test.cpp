// Finding your way in the real window: the find bar over the rendered view,
// the raw view and the editor (matches in headings, code, tables, across
// inline elements and inside closed details), the outline following the
// scroll, and the counts in the status line.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <string>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

// "alpha" seven times rendered: a heading, a paragraph, across an inline
// element, inline code, a table cell, inside closed details, a code block.
const char* const k_manual = R"(# Alpha guide

The alpha release ships **al**pha builds and `alpha()` calls.

| Name  | Kind  |
|-------|-------|
| alpha | table |

<details><summary>More</summary>

Hidden alpha inside details.

</details>

## Beta

```js
const alpha = 1;
```
)";

// What the find bar shows, and the marks the page holds.
json find_state() {
  return app().js(R"(
    const bar = document.querySelector(".find-bar");
    const h = CSS.highlights;
    return {
      open: bar !== null,
      count: bar?.querySelector(".find-count").textContent ?? null,
      marks: h.get("find")?.size ?? 0,
      current: h.get("find-current") ? [...h.get("find-current")].map((r) => {
        const range = document.createRange();
        range.setStart(r.startContainer, r.startOffset);
        range.setEnd(r.endContainer, r.endOffset);
        return range.toString();
      }) : [],
      focused: document.activeElement?.className ?? null,
    };)");
}

void type_query(const std::string& text) {
  app().js(R"(
    const f = document.querySelector(".find-field");
    f.value = args.text;
    f.dispatchEvent(new Event("input", { bubbles: true }));)",
           {{"text", text}});
}

void key(const std::string& key, bool shift = false, bool ctrl = false,
         const std::string& target = "document.activeElement") {
  app().js("(" + target + R"( ?? document.body).dispatchEvent(new KeyboardEvent("keydown", {
      key: args.key, shiftKey: args.shift, ctrlKey: args.ctrl, bubbles: true, cancelable: true }));)",
           {{"key", key}, {"shift", shift}, {"ctrl", ctrl}});
}

// Sets the find bar's toggle titled `title` (its options outlast the bar).
void set_toggle(const std::string& title, bool on) {
  app().js(R"(
    const b = document.querySelector(`.find-toggle[data-tip="${args.title}"]`);
    if ((b.getAttribute("aria-pressed") === "true") !== args.on) b.click();)",
           {{"title", title}, {"on", on}});
}

bool count_is(const std::string& text) {
  return app().wait_for("document.querySelector('.find-count')?.textContent === " +
                        json(text).dump());
}

TEST(find_bar, the_engine_has_custom_highlights) {
  EXPECT_EQ(app().js("return typeof CSS.highlights === 'object' && typeof Highlight;"), "function");
}

TEST(find_bar, finds_in_headings_code_tables_across_elements_and_in_closed_details) {
  reset_window();
  scratch dir;
  auto path = dir.file("manual.md", k_manual);
  open_through_dialog(path);
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc details') !== null"));
  EXPECT_FALSE(app().js("return document.querySelector('article.doc details').open;").get<bool>());

  key("f", false, true);
  ASSERT_TRUE(app().wait_for("document.activeElement?.className === 'find-field'"));
  type_query("alpha");
  ASSERT_TRUE(count_is("1 of 7")) << find_state().dump();
  auto s = find_state();
  // The match folded in the closed details is counted, and marked once it shows.
  EXPECT_EQ(s["marks"], 6);
  EXPECT_EQ(s["current"], json::array({"Alpha"}));

  // Enter walks the matches: across <strong>, in code, in the table, in details.
  std::vector<std::string> walked;
  for (int i = 0; i < 6; ++i) {
    key("Enter");
    walked.push_back(find_state()["count"]);
  }
  EXPECT_EQ(walked,
            (std::vector<std::string>{"2 of 7", "3 of 7", "4 of 7", "5 of 7", "6 of 7", "7 of 7"}));
  // The sixth is inside the details, which opened to show it.
  EXPECT_TRUE(app().js("return document.querySelector('article.doc details').open;").get<bool>());
  EXPECT_TRUE(app().wait_for("CSS.highlights.get('find')?.size === 7")) << find_state().dump();
  app().screenshot("find-bar-dark");
  app().js("document.documentElement.setAttribute('data-theme', 'light');");
  app().screenshot("find-bar-light");
  app().js("document.documentElement.setAttribute('data-theme', 'dark');");
  key("Enter");
  EXPECT_EQ(find_state()["count"], "1 of 7");  // round to the first
  key("Enter", true);
  EXPECT_EQ(find_state()["count"], "7 of 7");  // and back to the last

  // The match across <strong> is one range over both parts.
  EXPECT_EQ(app().js(R"(
    const r = [...CSS.highlights.get("find")][2];
    return [r.startContainer.parentElement.tagName, r.endContainer.parentElement.tagName];)"),
            json::array({"STRONG", "P"}));

  // Toggles: match case drops the heading; whole words keep "alpha()".
  app().js("document.querySelector('.find-toggle[data-tip=\"Match case\"]').click();");
  // The current match stays where it was: the code block's, now the sixth.
  ASSERT_TRUE(count_is("6 of 6")) << find_state().dump();
  EXPECT_EQ(app().js("return document.querySelector('.find-toggle[data-tip=\"Match case\"]')"
                     ".getAttribute('aria-pressed');"),
            "true");
  app().js("document.querySelector('.find-toggle[data-tip=\"Whole words\"]').click();");
  type_query("alph");
  ASSERT_TRUE(count_is("No matches")) << find_state().dump();
  EXPECT_EQ(find_state()["marks"], 0);
  // Two table cells side by side are not one word.
  app().js("document.querySelector('.find-toggle[data-tip=\"Whole words\"]').click();");
  type_query("alphatable");
  ASSERT_TRUE(count_is("No matches")) << find_state().dump();
  type_query("alpha table");  // the cells are apart, as a reader sees them
  ASSERT_TRUE(count_is("1 of 1")) << find_state().dump();

  // Esc closes the bar, clears the marks and gives the focus back.
  key("Escape");
  s = find_state();
  EXPECT_FALSE(s["open"].get<bool>());
  EXPECT_EQ(s["marks"], 0);
  EXPECT_EQ(s["current"], json::array());
}

TEST(find_bar, finds_in_the_raw_view_and_selects_in_the_editor) {
  reset_window();
  scratch dir;
  auto path = dir.file("manual.md", k_manual);
  open_through_dialog(path);
  click("Raw");
  key("f", false, true);
  set_toggle("Match case", false);
  set_toggle("Whole words", false);
  type_query("ALPHA");
  // The source has "**al**pha", which is no match, and the details' tags.
  ASSERT_TRUE(count_is("1 of 6")) << find_state().dump();
  EXPECT_EQ(find_state()["marks"], 6);

  click("Edit");
  ASSERT_TRUE(count_is("1 of 6")) << find_state().dump();
  // Edit gives the editor the focus; the reader goes back to the bar.
  ASSERT_TRUE(wait_editor());
  EXPECT_EQ(app().js("return document.activeElement.closest('.editor') !== null;"), true);
  app().js("document.querySelector('.find-field').focus();");
  key("Enter", false, false, "document.querySelector('.find-field')");
  auto sel = app().js(std::string(k_editor_view) + R"(
    const { state } = editorView();
    const { from, to } = state.selection.main;
    return [state.sliceDoc(from, to), from, document.activeElement.className];)");
  EXPECT_EQ(sel[0], "alpha");
  EXPECT_EQ(sel[1], std::string(k_manual).find("alpha"));
  EXPECT_EQ(sel[2], "find-field");  // the typing stays in the bar
  click("Cancel");
  key("Escape", false, false, "document.querySelector('.find-field')");
}

// Forty sections of some length, so the pane scrolls through them.
std::string long_manual() {
  std::string text = "# Manual\n\n";
  for (int i = 1; i <= 40; ++i) {
    text += (i % 4 == 0 ? "### Part " : "## Part ") + std::to_string(i) + "\n\n";
    for (int p = 0; p < 4; ++p) text += "Words of this part, enough to fill a few lines. \n\n";
  }
  return text;
}

json outline_state() {
  return app().js(R"(
    const items = [...document.querySelectorAll("nav.outline .outline-item")];
    return {
      landmark: document.querySelector("nav.outline")?.getAttribute("aria-label") ?? null,
      count: items.length,
      current: items.filter((a) => a.getAttribute("aria-current") === "location")
        .map((a) => a.textContent),
      levels: items.slice(0, 5).map((a) => a.dataset.level),
      none: document.querySelector("nav.outline .outline-none")?.textContent ?? null,
    };)");
}

// Sets the window's width; the view's own minimum is lifted meanwhile, as
// the real window never gets narrower than 760 pixels.
void resize_to(int width) {
  gtk_widget_set_size_request(GTK_WIDGET(app().shell().view()), -1, -1);
  gtk_window_set_default_size(app().shell().window(), width, 800);
  ASSERT_TRUE(app().pump_until(
      [&] { return app().js("return window.innerWidth;").get<int>() == width; }, 10));
  wait_drawn();
}

std::string outline_display() {
  return app().js("return getComputedStyle(document.querySelector('nav.outline')).display;");
}

bool current_is(const std::string& text) {
  return app().wait_for(
      "[...document.querySelectorAll('nav.outline .outline-item')].find((a) => "
      "a.getAttribute('aria-current') === 'location')?.textContent === " +
      json(text).dump());
}

TEST(outline, lists_headings_follows_the_scroll_and_jumps) {
  reset_window();
  scratch dir;
  const auto path = dir.file("long.md", long_manual());
  open_through_dialog(path);
  if (app().js("return document.querySelector('nav.outline') === null;").get<bool>())
    key("O", true, true);
  ASSERT_TRUE(app().wait_for("document.querySelectorAll('nav.outline .outline-item').length > 0"));
  auto s = outline_state();
  EXPECT_EQ(s["landmark"], "Outline");
  EXPECT_EQ(s["count"], 41);
  EXPECT_EQ(s["levels"], json::array({"1", "2", "2", "2", "3"}));
  EXPECT_TRUE(current_is("Manual")) << outline_state().dump();

  // Scrolled by hand: the heading at the top is marked.
  app().js(R"(
    const h = document.getElementById("user-content-part-20");
    const pane = document.querySelector(".pane");
    pane.scrollTop += h.getBoundingClientRect().top - pane.getBoundingClientRect().top + 2;)");
  EXPECT_TRUE(current_is("Part 20")) << outline_state().dump();

  // A click jumps: the heading comes to the top and is marked.
  app().js(R"([...document.querySelectorAll("nav.outline .outline-item")]
      .find((a) => a.textContent === "Part 33").click();)");
  EXPECT_TRUE(current_is("Part 33")) << outline_state().dump();
  // The marked entry is in sight in the outline, long as it is.
  EXPECT_TRUE(app().wait_for(R"((() => {
    const list = document.querySelector("nav.outline .outline-list").getBoundingClientRect();
    const item = document.querySelector('nav.outline [aria-current="location"]')
      .getBoundingClientRect();
    return item.top >= list.top - 1 && item.bottom <= list.bottom + 1;
  })())"))
      << app()
             .js(R"(
    const list = document.querySelector("nav.outline .outline-list");
    const item = document.querySelector('nav.outline [aria-current="location"]');
    return [list.getBoundingClientRect().top, list.getBoundingClientRect().bottom, list.scrollTop,
            list.scrollHeight, item?.getBoundingClientRect().top, item?.textContent];)")
             .dump();
  EXPECT_LT(std::abs(app()
                         .js(R"(
    const h = document.getElementById("user-content-part-33");
    return h.getBoundingClientRect().top - document.querySelector(".pane").getBoundingClientRect().top;)")
                         .get<double>()),
            40.0);
  app().screenshot("outline-dark");
  app().js("document.documentElement.setAttribute('data-theme', 'light');");
  app().screenshot("outline-light");
  app().js("document.documentElement.setAttribute('data-theme', 'dark');");

  // The narrow-window rule of the tree: hidden at 640 pixels, back beyond.
  resize_to(640);
  EXPECT_EQ(outline_display(), "none");
  resize_to(641);
  EXPECT_NE(outline_display(), "none");
  resize_to(1200);
  gtk_widget_set_size_request(GTK_WIDGET(app().shell().view()), 760, 480);

  // The words of the document and their reading time, on the right of the status line.
  EXPECT_EQ(app().js("return document.querySelector('footer.status .counts').textContent;"),
            "1,681 words · 8 min read");

  // From the raw view, a click shows the rendered view at the heading.
  click("Raw");
  app().js(R"([...document.querySelectorAll("nav.outline .outline-item")]
      .find((a) => a.textContent === "Part 8").click();)");
  EXPECT_TRUE(app().wait_for("document.querySelector('article.doc') !== null"));
  EXPECT_TRUE(current_is("Part 8")) << outline_state().dump();

  // A plain-text document has none.
  open_through_dialog(dir.file("notes.txt", "# not a heading\nplain words here\n"));
  EXPECT_TRUE(app().wait_for("document.querySelector('nav.outline .outline-none') !== null"));
  EXPECT_EQ(outline_state()["none"], "No headings");
  EXPECT_EQ(app().js("return document.querySelector('footer.status .counts').textContent;"),
            "7 words · 1 min read");

  // Remembered: hidden with Ctrl+Shift+O, still hidden after a reload.
  key("O", true, true);
  EXPECT_TRUE(app().wait_for("document.querySelector('nav.outline') === null"));
  // A new run opens the last document again.
  app().reload();
  ASSERT_TRUE(wait_status(dir.at("notes.txt"))) << status().dump();
  EXPECT_TRUE(app().js("return document.querySelector('nav.outline') === null;").get<bool>());
  key("O", true, true);
  EXPECT_TRUE(app().wait_for("document.querySelector('nav.outline') !== null"));
  reset_window();
}

}  // namespace
}  // namespace ivrel::testing
