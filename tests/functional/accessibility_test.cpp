// Every control of the real window has a name that assistive technology can
// say, in each state that shows controls of its own: the name as the W3C
// accessible-name rules give it (dom-accessibility-api, bundled at build
// time), never empty and never a bare symbol such as "＋" or "✕"; and a
// control whose face is an icon or a symbol is named as its tooltip reads.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

// The controls on show whose name fails, each as "what: why".
json unnamed_controls() {
  static const std::string install =
      test::slurp(IVREL_ACCESSIBLE_NAMES) + "\nwindow.__accessibleNames = accessibleNames;";
  if (!app().js("return Boolean(window.__accessibleNames);").get<bool>()) app().js(install);
  return app().js(R"(
    const { computeAccessibleName, isInaccessible } = window.__accessibleNames;
    const word = /[\p{L}\p{N}]{2}/u;
    const what = (e) =>
      `<${e.localName}${e.className ? ` class="${e.className}"` : ""}> ` +
      JSON.stringify((e.textContent ?? "").trim().slice(0, 30));
    const controls = document.querySelectorAll(
      "button, [role=button], input, select, textarea, [role=textbox], [role=treeitem], " +
      "[role=separator][tabindex]");
    const failures = [];
    for (const e of controls) {
      if (isInaccessible(e)) continue;
      const name = computeAccessibleName(e).trim();
      const face = (e.textContent ?? "").trim();
      if (name === "") failures.push(`${what(e)}: no name`);
      else if (!word.test(name)) failures.push(`${what(e)}: named only "${name}"`);
      else if (e.dataset.tip !== undefined && !word.test(face) && name !== e.dataset.tip)
        failures.push(`${what(e)}: named "${name}", its tooltip reads "${e.dataset.tip}"`);
    }
    return failures;)");
}

// Goes to a state of the window, then the controls it shows are checked.
struct state {
  const char* name;
  std::function<void()> enter;
};

TEST(accessibility, every_control_of_every_state_has_a_name_in_words) {
  scratch dir;
  const std::string doc =
      dir.file("notes.md",
               "# Notes\n\n## Plans\n\nSee [the list](#plans) and "
               "![a chart](https://example.com/chart.png).\n\n```\ncode\n```\n");
  const std::string folder = dir.path() + "/library";
  dir.file("library/guide.md", "# Guide\n");
  dir.file("library/deep/more.txt", "more\n");
  reset_window();

  // The check itself: a glyph without a name and one named unlike its tooltip are caught.
  app().js(R"(
    const bad = document.createElement("button");
    bad.textContent = "＋";
    const drifted = document.createElement("button");
    drifted.textContent = "✕";
    drifted.dataset.tip = "Close folder";
    drifted.setAttribute("aria-label", "Close");
    document.body.append(bad, drifted);
    window.__planted = [bad, drifted];)");
  EXPECT_EQ(unnamed_controls(),
            json({R"(<button> "＋": named only "＋")",
                  R"(<button> "✕": named "Close", its tooltip reads "Close folder")"}));
  app().js("window.__planted.forEach((e) => e.remove());");

  const state states[] = {
      {"the empty window", [] {}},
      {"a document, rendered, with remote images held back",
       [&] {
         open_through_dialog(doc);
         ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1') !== null"));
       }},
      {"the outline", [] { click("Outline"); }},
      {"the raw view", [] { click("Raw"); }},
      {"the find bar",
       [] {
         ASSERT_TRUE(app().press_keys({"ctrl+f"}));
         ASSERT_TRUE(app().wait_for("document.querySelector('.find-bar') !== null"));
       }},
      {"the theme panel with a theme of the reader's own, tuned and shared",
       [] {
         click("Theme");
         ASSERT_TRUE(app().wait_for("document.querySelector('.theme-panel') !== null"));
         click_in(".tp-swatches", "Parchment");
         click("Save as…");
         app().js(R"(
           const field = document.querySelector(".tp-name");
           field.value = "Mine";
           field.dispatchEvent(new Event("input", { bubbles: true }));)");
         click_in(".tp-name-row", "Save");
         ASSERT_TRUE(app().wait_for("document.querySelector('.tp-del') !== null"));
         click("Share / import…");
         ASSERT_TRUE(app().wait_for("document.querySelector('.tp-share') !== null"));
       }},
      {"the editor",
       [] {
         click("Edit");
         ASSERT_TRUE(wait_editor());
       }},
      {"the preview beside the editor, with its divider",
       [] {
         // The preview shows beside the editor only when the theme panel leaves it the width.
         app().js(
             "document.querySelector('button[aria-label^=Theme][aria-pressed=true]').click();");
         ASSERT_TRUE(app().wait_for("document.querySelector('.theme-panel') === null"));
         click_titled("Preview beside the editor (Ctrl+Shift+P)");
         ASSERT_TRUE(app().wait_for("document.querySelector('article.preview h1') !== null"));
       }},
      {"find and replace in the editor",
       [] {
         ASSERT_TRUE(app().press_keys({"ctrl+h"}));
         ASSERT_TRUE(app().wait_for("document.querySelector('.find-replace input') !== null"));
       }},
      {"the question about unsaved edits",
       [] {
         ASSERT_TRUE(app().press_keys({"Escape"}));
         click_titled("Preview beside the editor (Ctrl+Shift+P)");
         set_editor_text(editor_text().get<std::string>() + "more");
         click("Cancel");
         ASSERT_TRUE(app().wait_for("document.querySelector('.dialog[role=dialog]') !== null"));
       }},
      {"the keyboard shortcuts",
       [] {
         answer_question("Discard");
         ASSERT_TRUE(app().press_keys({"F1"}));
         ASSERT_TRUE(app().wait_for("document.querySelector('.help') !== null"));
       }},
      {"a folder, with recent documents in the empty window",
       [&] {
         app().js("document.querySelector('.help-close').click();");
         reset_window();
         app().dialogs().answer(folder);
         click("Open folder…");
         ASSERT_TRUE(app().wait_for("document.querySelector('aside.tree [role=treeitem]')"));
       }},
      {"find in the folder",
       [] {
         ASSERT_TRUE(app().press_keys({"ctrl+shift+f"}));
         ASSERT_TRUE(app().wait_for("document.querySelector('.folder-find') !== null"));
       }},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.name);
    s.enter();
    EXPECT_EQ(unnamed_controls(), json::array());
  }
  reset_window();
}

}  // namespace
}  // namespace ivrel::testing
