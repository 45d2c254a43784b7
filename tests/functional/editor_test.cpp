// The editor in the real window: find and replace through the window's find
// bar with real keys, the menu's Select All and Copy over a whole megabyte,
// line numbers and spelling from the View menu (remembered), and the
// spelling items of the context menu.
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

}  // namespace
}  // namespace ivrel::testing
