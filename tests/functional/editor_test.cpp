// The editor in the real window: find and replace through the window's find
// bar with real keys, the menu's Select All and Copy over a whole megabyte,
// line numbers and spelling from the View menu (remembered), and the
// spelling items of the context menu; the preview beside it and its divider.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "page.h"
#include "shell/context_menu.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

GActionGroup* actions() { return G_ACTION_GROUP(g_application_get_default()); }

// Chooses a menu item, as a click on it would.
void choose(const char* action) { g_action_group_activate_action(actions(), action, nullptr); }

// Whether a toggle of the View menu is checked.
bool checked(const char* action) {
  GVariant* state = g_action_group_get_action_state(actions(), action);
  const bool on = state && g_variant_get_boolean(state);
  if (state) g_variant_unref(state);
  return on;
}

// Opens `path`, starts editing it and gives the editor the keyboard with a
// real click, the caret at the start.
void edit(const std::string& path) {
  open_through_dialog(path);
  click("Edit");
  ASSERT_TRUE(wait_editor());
  ASSERT_TRUE(real_click(".editor .cm-content"));
  app().js(std::string(k_editor_view) + "editorView().dispatch({ selection: { anchor: 0 } });");
}

// Turns a toggle of the View menu on or off, whatever it was.
void set_toggle(const char* action, bool on) {
  if (checked(action) != on) choose(action);
}

json find_count() { return app().js("return document.querySelector('.find-count')?.textContent;"); }

TEST(editor_find, replaces_one_match_then_all_and_undo_takes_back_replace_all_in_one_step) {
  reset_window();
  scratch dir;
  edit(dir.file("notes.txt", "alpha beta alpha\ngamma Alpha alphabet\n"));
  ASSERT_TRUE(app().press_keys({"ctrl+f"}));
  ASSERT_TRUE(app().wait_for("document.activeElement?.matches('.find-field')", 5));
  ASSERT_TRUE(app().type_text("alpha"));
  ASSERT_TRUE(app().wait_for("document.querySelector('.find-count')?.textContent === '1 of 4'", 5))
      << find_count().dump();
  // The first match is selected in the editor, which the bar leaves the keys to.
  EXPECT_EQ(app().js(std::string(k_editor_view) + R"(
    const { from, to } = editorView().state.selection.main;
    return [from, to, document.activeElement.getAttribute("aria-label")];)"),
            json::array({0, 5, "Find"}));

  // Ctrl+H: the replacement's field takes the keys; Enter replaces the
  // current match, and the next one is current.
  ASSERT_TRUE(app().press_keys({"ctrl+h"}));
  ASSERT_TRUE(
      app().wait_for("document.activeElement?.getAttribute('aria-label') === 'Replace with'", 5));
  ASSERT_TRUE(app().type_text("omega"));
  ASSERT_TRUE(app().press_keys({"Return"}));
  EXPECT_TRUE(editor_becomes("omega beta alpha\ngamma Alpha alphabet\n"));
  ASSERT_TRUE(app().wait_for("document.querySelector('.find-count')?.textContent === '1 of 3'", 5))
      << find_count().dump();

  // Replace All, whole words only and in any case: "alphabet" stays.
  click_titled("Whole words");
  click("Replace All");
  EXPECT_TRUE(editor_becomes("omega beta omega\ngamma omega alphabet\n"));
  EXPECT_TRUE(
      app().wait_for("document.querySelector('.find-count')?.textContent === 'No matches'", 5))
      << find_count().dump();

  // Esc gives the editor the keys again; one undo takes back every replacement.
  ASSERT_TRUE(app().press_keys({"Escape"}));
  ASSERT_TRUE(app().wait_for("document.activeElement?.closest('.editor') !== null", 5));
  ASSERT_TRUE(app().press_keys({"ctrl+z"}));
  EXPECT_TRUE(editor_becomes("omega beta alpha\ngamma Alpha alphabet\n"));
  ASSERT_TRUE(app().press_keys({"ctrl+z"}));
  EXPECT_TRUE(editor_becomes("alpha beta alpha\ngamma Alpha alphabet\n"));

  // The bar over the editor, its matches marked, in dark and light.
  ASSERT_TRUE(app().press_keys({"ctrl+h"}));
  ASSERT_TRUE(
      app().wait_for("document.querySelectorAll('.editor .find-match-current').length === 1", 5));
  app().screenshot("editor-replace-dark");
  click_titled("Switch to light mode");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
  app().screenshot("editor-replace-light");
  click_titled("Switch to dark mode");
  reset_window();
}

TEST(editor_menu, select_all_and_copy_take_the_whole_of_a_megabyte_the_editor_has_not_drawn) {
  reset_window();
  scratch dir;
  std::string text;
  for (int i = 0; text.size() < (1u << 20); ++i)
    text += "Line " + std::to_string(i) + " of a long document, long enough to be a line.\n";
  edit(dir.file("long.txt", text));
  // The editor draws the lines in sight, not a megabyte of them.
  EXPECT_LT(app()
                .js("return document.querySelector('.editor .cm-content').textContent.length;")
                .get<std::size_t>(),
            text.size() / 4);
  choose("select-all");
  ASSERT_TRUE(app().wait_for(std::string("(() => { ") + k_editor_view +
                             "const { from, to } = editorView().state.selection.main; "
                             "return from === 0 && to === " +
                             std::to_string(text.size()) + "; })()"))
      << app().js(std::string(k_editor_view) + "return editorView().state.selection.main;").dump();
  // What the copy puts on the clipboard, as the page hands it over.
  app().js(R"(
    window.__copied = null;
    document.addEventListener("copy", (e) => (window.__copied = e.clipboardData.getData("text/plain")),
                              { once: true });)");
  choose("copy");
  ASSERT_TRUE(app().wait_for("window.__copied !== null", 5));
  EXPECT_EQ(app().js("return window.__copied;"), text);

  // Outside the editor, Select All is still the engine's, over the page's text.
  click("Cancel");
  ASSERT_TRUE(app().wait_for("document.querySelector('.editor') === null"));
  ASSERT_TRUE(real_click("pre.raw"));
  choose("select-all");
  EXPECT_TRUE(app().wait_for("String(getSelection()).length > 0", 5));
  reset_window();
}

TEST(editor_view_menu, line_numbers_and_spelling_are_off_until_chosen_and_remembered) {
  reset_window();
  scratch dir;
  const auto path = dir.file("draft.txt", "Teh quick brown fox\n");
  edit(path);
  WebKitWebContext* context = webkit_web_view_get_context(app().shell().view());
  EXPECT_FALSE(checked("line-numbers"));
  EXPECT_FALSE(checked("spelling"));
  EXPECT_EQ(app().js("return document.querySelector('.editor .cm-lineNumbers') !== null;"), false);
  EXPECT_EQ(app().js("return document.querySelector('.editor .cm-content').spellcheck;"), false);
  EXPECT_FALSE(webkit_web_context_get_spell_checking_enabled(context));

  choose("line-numbers");
  choose("spelling");
  EXPECT_TRUE(checked("line-numbers"));
  EXPECT_TRUE(checked("spelling"));
  EXPECT_TRUE(app().wait_for("document.querySelector('.editor .cm-lineNumbers') !== null", 5));
  EXPECT_TRUE(app().wait_for("document.querySelector('.editor .cm-content').spellcheck", 5));
  EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context));
  const char* const* languages = webkit_web_context_get_spell_checking_languages(context);
  ASSERT_NE(languages, nullptr);
  EXPECT_NE(languages[0], nullptr);
  app().screenshot("editor-line-numbers-dark");

  // The misspelled word, typed with real keys, gets the engine's spelling
  // items in its context menu, and nothing that downloads or navigates.
  ASSERT_TRUE(app().type_text("Wrod "));
  ASSERT_TRUE(editor_becomes("Wrod Teh quick brown fox\n"));
  app().js("window.__menus = 0; addEventListener('contextmenu', () => window.__menus++);");
  const auto has = [](const std::vector<WebKitContextMenuAction>& items,
                      WebKitContextMenuAction a) {
    return std::find(items.begin(), items.end(), a) != items.end();
  };
  std::vector<WebKitContextMenuAction> items;
  // The engine checks a word once the typing has moved past it.
  ASSERT_TRUE(app().pump_until(
      [&] {
        context_menu_spy spy;
        json at = app().js(std::string(k_editor_view) + R"(
          const c = editorView().coordsAtPos(1);
          return [c.left + 2, (c.top + c.bottom) / 2];)");
        const int before = app().js("return window.__menus;").get<int>();
        if (!app().click_page(at[0].get<double>(), at[1].get<double>(), 3)) return false;
        app().wait_for("window.__menus > " + std::to_string(before), 5);
        app().pump_for(0.2);
        if (spy.shown.empty()) return false;
        items = spy.shown.back();
        return has(items, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) ||
               has(items, WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND);
      },
      15));
  EXPECT_TRUE(has(items, WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING));
  EXPECT_TRUE(has(items, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING));
  for (auto a : items) EXPECT_TRUE(shell::context_action_allowed(a)) << a;

  // Remembered: the page read again shows both on, the menu checked.
  reset_window();
  app().reload();
  EXPECT_TRUE(app().pump_until([] { return checked("line-numbers") && checked("spelling"); }, 10));
  edit(path);
  EXPECT_TRUE(app().wait_for("document.querySelector('.editor .cm-lineNumbers') !== null", 5));
  EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context));
  choose("line-numbers");
  choose("spelling");
  EXPECT_TRUE(app().wait_for("document.querySelector('.editor .cm-lineNumbers') === null", 5));
  EXPECT_TRUE(app().wait_for("!document.querySelector('.editor .cm-content').spellcheck", 5));
  EXPECT_FALSE(webkit_web_context_get_spell_checking_enabled(context));
  reset_window();
}

// Sections of a few paragraphs each, long enough for the panes to scroll.
std::string sections(int count) {
  std::string text = "# Notebook\n\n";
  for (int i = 1; i <= count; ++i) {
    text += "## Section " + std::to_string(i) + "\n\n";
    for (int p = 0; p < 3; ++p)
      text += "Paragraph " + std::to_string(p) + " of section " + std::to_string(i) +
              ", with enough words in it to wrap once or twice in a narrow pane.\n\n";
  }
  return text;
}

// The preview's blocks as [tag, data-line, still the element first shown].
json preview_blocks() {
  return app().js(R"(
    return [...document.querySelectorAll("article.preview > [data-line]")].map(
      (e) => [e.tagName, Number(e.dataset.line), e.__first === true]);)");
}

TEST(editor_preview, shows_beside_the_editor_and_renders_again_only_the_block_typed_into) {
  reset_window();
  scratch dir;
  const std::string text = sections(30);
  set_toggle("preview-beside", false);
  edit(dir.file("notebook.md", text));
  ASSERT_TRUE(app().press_keys({"ctrl+shift+p"}));
  ASSERT_TRUE(app().wait_for(
      "document.querySelectorAll('article.preview > [data-line]').length === 1 + 30 * 4", 10))
      << preview_blocks().dump();
  // The menu's check follows the page's word to the host, a bridge call later.
  EXPECT_TRUE(app().pump_until([] { return checked("preview-beside"); }, 5));
  EXPECT_EQ(
      app().js(
          "return document.querySelector('button[data-tip^=\"Preview beside\"]').ariaPressed;"),
      "true");
  // Each block carries the line it starts on.
  auto blocks = preview_blocks();
  EXPECT_EQ(blocks[0], json::array({"H1", 1, false}));
  EXPECT_EQ(blocks[1], json::array({"H2", 3, false}));
  EXPECT_EQ(blocks[2], json::array({"P", 5, false}));
  app().js("document.querySelectorAll('article.preview > *').forEach((e) => (e.__first = true));");

  // Real keys at the start of section 2's first paragraph (line 13), and a new line in it.
  app().js(
      std::string(k_editor_view) +
      "const v = editorView(); v.dispatch({ selection: { anchor: v.state.doc.line(13).from } });");
  ASSERT_TRUE(app().type_text("New words. "));
  ASSERT_TRUE(app().press_keys({"Return"}));
  // Only the paragraph typed into was rendered again; the blocks after it moved a line down.
  ASSERT_TRUE(app().wait_for(
      "document.querySelector('article.preview > [data-line=\"13\"]')?.textContent"
      ".startsWith('New words.') && "
      "document.querySelector('article.preview > [data-line=\"16\"]')?.__first === true",
      10))
      << preview_blocks().dump();
  blocks = preview_blocks();
  int fresh = 0;
  for (const auto& b : blocks) fresh += b[2].get<bool>() ? 0 : 1;
  EXPECT_EQ(fresh, 1) << blocks.dump();
  EXPECT_EQ(blocks[5], json::array({"H2", 11, true}));
  EXPECT_EQ(blocks[6], json::array({"P", 13, false}));
  EXPECT_EQ(blocks[7], json::array({"P", 16, true}));
  EXPECT_EQ(blocks[9], json::array({"H2", 20, true}));
  app().screenshot("editor-preview-dark");
  click_titled("Switch to light mode");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
  app().screenshot("editor-preview-light");
  click_titled("Switch to dark mode");

  // Remembered, and off again with the toolbar's toggle.
  click_titled("Preview beside the editor (Ctrl+Shift+P)");
  EXPECT_TRUE(app().wait_for("document.querySelector('article.preview') === null", 5));
  EXPECT_TRUE(app().pump_until([] { return !checked("preview-beside"); }, 5));
  EXPECT_TRUE(editor_becomes(text.substr(0, text.find("Paragraph 0 of section 2")) +
                             "New words. \n" + text.substr(text.find("Paragraph 0 of section 2"))));
  reset_window();
}

// Where the panes are: the editor's line at its top, the line of the
// preview's block at its top, and the lines of the block the editor's line is
// in (the last that starts at or before it) and of the one after (which may
// show on top when the editor's top is past what the first shows).
json panes_at() {
  return app().js(std::string(k_editor_view) + R"(
    const view = editorView();
    const top = view.scrollDOM.getBoundingClientRect().top - view.documentTop;
    const line = view.state.doc.lineAt(view.lineBlockAtHeight(Math.max(0, top)).from).number;
    const side = document.querySelector(".preview-side");
    const edge = side.getBoundingClientRect().top;
    const blocks = [...side.querySelectorAll("article.preview > [data-line]")];
    const shown = blocks.find((e) => e.getBoundingClientRect().bottom > edge + 1);
    const holding = blocks.filter((e) => Number(e.dataset.line) <= line).at(-1);
    const next = blocks.find((e) => Number(e.dataset.line) > line);
    return [line, Number(shown.dataset.line), Number(holding?.dataset.line ?? 1),
            Number(next?.dataset.line ?? 0)];)");
}

// Whether the preview's block on top is the editor's line's block, or the next.
bool in_step(const json& at) { return at[1] == at[2] || at[1] == at[3]; }

// The middle of the first element the selector finds, in the page's pixels.
json middle_of(const std::string& selector) {
  return app().js(R"(
    const r = document.querySelector(args.selector).getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];)",
                  {{"selector", selector}});
}

// Turns the mouse wheel `notches` times down over the element the selector finds.
void wheel_down(const std::string& selector, int notches) {
  json at = middle_of(selector);
  ASSERT_TRUE(app().click_page(at[0].get<double>(), at[1].get<double>(), 5, notches));
}

TEST(editor_preview, scroll_sync_follows_the_pane_scrolled_either_way_and_a_double_click) {
  reset_window();
  scratch dir;
  edit(dir.file("long.md", sections(60)));
  set_toggle("preview-beside", true);
  ASSERT_TRUE(app().wait_for(
      "document.querySelectorAll('article.preview > [data-line]').length === 1 + 60 * 4", 10));

  // The editor scrolled with the wheel: the preview shows the block of its top line.
  wheel_down(".editor .cm-content", 40);
  json at;
  ASSERT_TRUE(app().pump_until(
      [&] {
        at = panes_at();
        return at[0].get<int>() > 40 && in_step(at);
      },
      5))
      << at.dump();
  // Nothing answers back: both stay where the wheel left them.
  app().pump_for(0.5);
  EXPECT_EQ(panes_at(), at);

  // The preview scrolled with the wheel: the editor's top line is in the block on top there.
  wheel_down(".preview-side", 60);
  json back;
  ASSERT_TRUE(app().pump_until(
      [&] {
        back = panes_at();
        return back[1].get<int>() > at[1].get<int>() && in_step(back);
      },
      5))
      << back.dump();
  app().pump_for(0.5);
  EXPECT_EQ(panes_at(), back);

  // A double click on a paragraph puts the caret on its line.
  json where = app().js(R"(
    const side = document.querySelector(".preview-side");
    const edge = side.getBoundingClientRect().top;
    const el = [...side.querySelectorAll("article.preview > p[data-line]")]
        .find((e) => e.getBoundingClientRect().top > edge + 10);
    const r = el.getBoundingClientRect();
    return [r.left + 20, r.top + r.height / 2, Number(el.dataset.line)];)");
  ASSERT_TRUE(app().click_page(where[0].get<double>(), where[1].get<double>(), 1, 2));
  EXPECT_TRUE(app().wait_for(std::string("(() => { ") + k_editor_view +
                                 "const v = editorView(); return v.hasFocus && "
                                 "v.state.doc.lineAt(v.state.selection.main.head).number === " +
                                 where[2].dump() + "; })()",
                             5));
  set_toggle("preview-beside", false);
  reset_window();
}

// Sets the window's width, as a person dragging its edge would.
void resize_to(int width) {
  gtk_window_set_default_size(app().shell().window(), width, 800);
  ASSERT_TRUE(app().pump_until(
      [&] { return app().js("return window.innerWidth;").get<int>() == width; }, 10));
  app().pump_for(0.2);
}

// The editor's share of the width as a whole percentage, the divider's value
// (null without one) and the stored share, as a whole percentage (null unstored).
json split_layout() {
  return app().js(R"(
    const area = document.querySelector(".editor-area").getBoundingClientRect();
    const host = document.querySelector(".editor-host").getBoundingClientRect();
    const stored = localStorage.getItem("ivrel:editor.split");
    return [Math.round((host.width / area.width) * 100),
            document.querySelector(".split-divider")?.ariaValueNow ?? null,
            stored === null ? null : Math.round(Number(stored) * 100)];)");
}

// Waits until split_layout() answers `expected`; answers what it answers otherwise.
::testing::AssertionResult split_becomes(const char* expected) {
  const json want = json::parse(expected);
  json seen;
  if (app().pump_until([&] { return (seen = split_layout()) == want; }, 5))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the split is " << seen.dump();
}

// Drags the divider with the pointer to `share` of the editor area's width.
void drag_divider(double share) {
  json at = app().js(R"(
    const area = document.querySelector(".editor-area").getBoundingClientRect();
    const d = document.querySelector(".split-divider").getBoundingClientRect();
    return [d.left + d.width / 2, d.top + d.height / 2, area.left + area.width * args.share];)",
                     {{"share", share}});
  ASSERT_TRUE(app().drag_page(at[0].get<double>(), at[1].get<double>(), at[2].get<double>(),
                              at[1].get<double>()));
}

TEST(editor_preview,
     divider_moves_by_pointer_and_arrow_keys_is_remembered_and_gives_way_when_narrow) {
  reset_window();
  scratch dir;
  const std::string path = dir.file("split.md", sections(3));
  app().js("localStorage.removeItem('ivrel:editor.split');");
  set_toggle("preview-beside", true);
  edit(path);
  ASSERT_TRUE(app().wait_for("document.querySelector('article.preview h2') !== null"));
  EXPECT_TRUE(split_becomes(R"([50, "50", null])"));

  // Dragged, it follows the pointer; past the limits it stops at them.
  drag_divider(0.3);
  EXPECT_TRUE(split_becomes(R"([30, "30", 30])"));
  drag_divider(0.95);
  EXPECT_TRUE(split_becomes(R"([80, "80", 80])"));
  drag_divider(0.05);
  EXPECT_TRUE(split_becomes(R"([20, "20", 20])"));
  // With the keyboard on it, the arrow keys move it in steps, within the same limits.
  app().js("document.querySelector('.split-divider').focus();");
  ASSERT_TRUE(app().press_keys({"Left", "Right", "Right", "Right"}));
  EXPECT_TRUE(split_becomes(R"([35, "35", 35])"));

  // A new run edits beside the preview with the divider where it was left.
  reset_window();
  app().reload();
  edit(path);
  ASSERT_TRUE(app().wait_for("document.querySelector('.split-divider') !== null"));
  EXPECT_TRUE(split_becomes(R"([35, "35", 35])"));

  // In the narrowest window, with the theme panel taking width, the editor
  // has the pane alone, the toggle still on; the preview comes back with the width.
  const int width = app().js("return window.innerWidth;").get<int>();
  resize_to(760);
  EXPECT_TRUE(split_becomes(R"([35, "35", 35])"));
  click("Theme");
  ASSERT_TRUE(app().wait_for("document.querySelector('.theme-panel') !== null"));
  ASSERT_TRUE(app().wait_for("document.querySelector('article.preview') === null", 5))
      << app().js("return document.querySelector('.editor-area').clientWidth;").dump();
  EXPECT_TRUE(split_becomes(R"([100, null, 35])"));
  EXPECT_EQ(app().js("return document.querySelector('button[data-tip^=\"Preview beside\"]')"
                     ".ariaPressed;"),
            "true");
  click("Theme");
  ASSERT_TRUE(app().wait_for("document.querySelector('article.preview h2') !== null", 5));
  EXPECT_TRUE(split_becomes(R"([35, "35", 35])"));
  resize_to(width);
  set_toggle("preview-beside", false);
  reset_window();
}

// For the find bar's controls, then the replacement's (when there): whether
// they share one line, and whether they stay inside the bar; then whether the
// bar stays inside the pane.
json find_bar_rows() {
  return app().js(R"(
    const bar = document.querySelector(".find-bar");
    const box = bar.getBoundingClientRect();
    const controls = [...bar.querySelectorAll("input, button, .find-count")];
    const replace = bar.querySelector(".find-replace");
    const groups = [controls.filter((c) => !replace?.contains(c)),
                    controls.filter((c) => replace?.contains(c))].filter((g) => g.length > 0);
    const rows = groups.map((group) => {
      const parts = group.map((c) => c.getBoundingClientRect());
      const oneLine = Math.max(...parts.map((p) => p.top)) < Math.min(...parts.map((p) => p.bottom));
      const inside = parts.every((p) => p.left >= box.left - 0.5 && p.right <= box.right + 0.5);
      return [oneLine, inside];
    });
    const pane = bar.parentElement.getBoundingClientRect();
    return { rows, inPane: box.left >= pane.left && box.right <= pane.right };)");
}

TEST(editor_find, the_find_bar_keeps_its_controls_in_one_row_at_every_window_width) {
  reset_window();
  scratch dir;
  const std::string path = dir.file("rows.md", "# Rows\n\nalpha beta alpha\n");
  const int width = app().js("return window.innerWidth;").get<int>();
  const json one_row = {{"rows", json::array({json::array({true, true})})}, {"inPane", true}};
  const json two_rows = {
      {"rows", json::array({json::array({true, true}), json::array({true, true})})},
      {"inPane", true}};
  open_through_dialog(path);
  // The narrowest window, the theme panel beside the pane, then a wide one;
  // in the rendered view (no replacement) and in the editor.
  for (const int w : {760, 1400}) {
    SCOPED_TRACE(w);
    resize_to(w);
    if (w == 760) {
      click("Theme");
      ASSERT_TRUE(app().wait_for("document.querySelector('.theme-panel') !== null"));
    }
    ASSERT_TRUE(app().press_keys({"ctrl+f"}));
    ASSERT_TRUE(app().wait_for("document.querySelector('.find-bar') !== null"));
    ASSERT_TRUE(app().type_text("alpha"));
    ASSERT_TRUE(app().wait_for("document.querySelector('.find-count')?.textContent === '1 of 2'"));
    EXPECT_EQ(find_bar_rows(), one_row);
    ASSERT_TRUE(app().press_keys({"Escape"}));
    click("Edit");
    ASSERT_TRUE(wait_editor());
    ASSERT_TRUE(app().press_keys({"ctrl+h"}));
    ASSERT_TRUE(app().wait_for("document.querySelector('.find-replace') !== null"));
    EXPECT_EQ(find_bar_rows(), two_rows);
    if (w == 760) {
      app().screenshot("editor-find-narrow-dark");
      click_titled("Switch to light mode");
      ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
      EXPECT_EQ(find_bar_rows(), two_rows);
      app().screenshot("editor-find-narrow-light");
      click_titled("Switch to dark mode");
      click("Theme");
      ASSERT_TRUE(app().wait_for("document.querySelector('.theme-panel') === null"));
    }
    ASSERT_TRUE(app().press_keys({"Escape"}));
    click("Cancel");
    ASSERT_TRUE(app().wait_for("document.querySelector('.editor') === null"));
  }
  resize_to(width);
  reset_window();
}

}  // namespace
}  // namespace ivrel::testing
