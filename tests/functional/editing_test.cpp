// Editing in the real window with real key presses: undo and redo, Tab and
// Shift+Tab, Esc then Tab leaving the editor, the question on Cancel, and the
// question on closing with unsaved edits (last: it closes the window).
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

// A real click into the editor, as a user gives it the keyboard, then the
// caret at the start.
void focus_editor() {
  ASSERT_TRUE(wait_editor());
  ASSERT_TRUE(real_click(".editor .cm-content"));
  app().js(std::string(k_editor_view) + "editorView().dispatch({ selection: { anchor: 0 } });");
}

// Opens `path` and starts editing it with the caret at the start.
void edit(const std::string& path) {
  open_through_dialog(path);
  click("Edit");
  focus_editor();
}

TEST(editor, undoes_and_redoes_typing_and_indents_with_real_keys) {
  reset_window();
  scratch dir;
  edit(dir.file("notes.txt", "one\ntwo\n"));
  ASSERT_TRUE(app().type_text("new "));
  ASSERT_TRUE(editor_becomes("new one\ntwo\n"));
  struct step {
    std::vector<std::string> keys;
    const char* text;
  };
  const step steps[] = {
      {{"ctrl+z"}, "one\ntwo\n"},
      {{"ctrl+shift+z"}, "new one\ntwo\n"},
      {{"ctrl+z"}, "one\ntwo\n"},
      {{"ctrl+y"}, "new one\ntwo\n"},
      // Both lines selected: Tab indents each, Shift+Tab takes it off again,
      // and each is one step of undo.
      {{"ctrl+a", "Tab"}, "\tnew one\n\ttwo\n"},
      {{"shift+Tab"}, "new one\ntwo\n"},
      {{"ctrl+z"}, "\tnew one\n\ttwo\n"},
      {{"ctrl+z"}, "new one\ntwo\n"},
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(app().press_keys(s.keys));
    EXPECT_TRUE(editor_becomes(s.text)) << "after " << s.keys.back();
  }
  // Esc, then Tab: the focus leaves the editor and the text stays.
  ASSERT_TRUE(app().press_keys({"Escape", "Tab"}));
  EXPECT_TRUE(app().wait_for("!document.activeElement?.closest('.editor')", 5));
  EXPECT_TRUE(editor_becomes("new one\ntwo\n"));
  reset_window();
}

TEST(questions, cancel_asks_only_over_edits_and_each_answer_does_what_it_says) {
  reset_window();
  scratch dir;
  const auto path = dir.file("draft.md", "# Draft\n");
  edit(path);
  click("Cancel");  // nothing edited: no question
  EXPECT_TRUE(wait_status("Edit cancelled — nothing written.")) << status().dump();
  EXPECT_EQ(question(), nullptr);

  click("Edit");
  focus_editor();
  ASSERT_TRUE(app().type_text("more "));
  ASSERT_TRUE(editor_becomes("more # Draft\n"));
  const json asked = json::array(
      {"Discard your edits to draft.md?", "The document goes back to its last saved text."});
  click("Cancel");
  EXPECT_EQ(answer_question("Keep Editing"), asked);
  EXPECT_TRUE(editor_becomes("more # Draft\n"));
  // Esc answers the question as its cancel, keeping the edits too.
  click("Cancel");
  ASSERT_TRUE(app().wait_for("document.querySelector('.dialog[role=dialog]') !== null"));
  ASSERT_TRUE(app().press_keys({"Escape"}));
  EXPECT_TRUE(app().wait_for("document.querySelector('.dialog[role=dialog]') === null"));
  EXPECT_TRUE(editor_becomes("more # Draft\n"));
  click("Cancel");
  EXPECT_EQ(answer_question("Discard"), asked);
  EXPECT_TRUE(app().wait_for("document.querySelector('.editor') === null"));
  EXPECT_EQ(test::slurp(path), "# Draft\n");
  reset_window();
}

// Runs last in this process: Save closes the window.
TEST(questions, closing_with_unsaved_edits_asks_and_save_saves_then_closes) {
  reset_window();
  scratch dir;
  const auto path = dir.file("letter.txt", "Dear reader,\n");
  edit(path);
  ASSERT_TRUE(app().type_text("Hello. "));
  ASSERT_TRUE(editor_becomes("Hello. Dear reader,\n"));
  const json asked = json::array(
      {"Save changes to letter.txt?", "Closing the window loses the edits that are not saved."});

  app().shell().quit();
  EXPECT_EQ(answer_question("Cancel"), asked);
  app().pump_for(0.3);
  ASSERT_NE(app().shell().window(), nullptr);
  EXPECT_TRUE(editor_becomes("Hello. Dear reader,\n"));

  app().shell().quit();
  EXPECT_EQ(answer_question("Save"), asked);
  ASSERT_TRUE(app().pump_until([] { return app().shell().window() == nullptr; }, 10));
  EXPECT_EQ(test::slurp(path), "Hello. Dear reader,\n");
}

}  // namespace
}  // namespace ivrel::testing
