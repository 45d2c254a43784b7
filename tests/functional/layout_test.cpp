// The window's layout at its minimum width, in screenshots looked at: one
// toolbar row whose buttons keep their places across views, whole font names
// in the theme panel's selects, Ctrl+A selecting the document only, and the
// question dialog in dark and light.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

// The real window's minimum width.
constexpr int k_min_width = 760;

void resize_to(int width) {
  gtk_window_set_default_size(app().shell().window(), width, 800);
  ASSERT_TRUE(app().pump_until(
      [&] { return app().js("return window.innerWidth;").get<int>() == width; }, 10));
  wait_drawn();
}

// Each toolbar button's name (its label, or its text) and left edge; the
// number of rows the buttons sit in (1, or 2 for more than one).
json toolbar_places() {
  return app().js(R"(
    const buttons = [...document.querySelectorAll(".toolbar button")];
    // One row: every button's middle within a few pixels of the others'.
    const middles = buttons.map((b) => {
      const r = b.getBoundingClientRect();
      return r.top + r.height / 2;
    });
    return { rows: Math.max(...middles) - Math.min(...middles) < 4 ? 1 : 2,
             places: buttons.map((b) => [b.getAttribute("aria-label") ?? b.textContent,
                                         Math.round(b.getBoundingClientRect().left)]) };)");
}

TEST(layout, the_toolbar_is_one_row_at_the_minimum_width_and_keeps_its_places) {
  reset_window();
  scratch dir;
  open_through_dialog(dir.file("guide.md", "# Guide\n\nSome *text* to read.\n"));
  resize_to(k_min_width);
  json rendered = toolbar_places();
  EXPECT_EQ(rendered["rows"], 1) << rendered.dump();
  app().screenshot("layout-760-rendered");
  click("Raw");
  json raw = toolbar_places();
  EXPECT_EQ(raw, rendered);
  click("Edit");
  EXPECT_EQ(toolbar_places(), rendered);
  app().screenshot("layout-760-editing");
  click_titled("Switch to light mode");
  app().screenshot("layout-760-editing-light");
  click_titled("Switch to dark mode");
  reset_window();
  resize_to(1200);
}

TEST(layout, the_theme_panels_selects_show_whole_font_names) {
  reset_window();
  scratch dir;
  open_through_dialog(dir.file("guide.md", "# Guide\n"));
  resize_to(k_min_width);
  click("Theme");
  // A theme chosen: its fonts show in selects.
  ASSERT_TRUE(app().wait_for("document.querySelector('.tp-swatch:not(.tp-default)') !== null"));
  app().js("document.querySelector('.tp-swatch:not(.tp-default)').click();");
  ASSERT_TRUE(app().wait_for("document.querySelector('.theme-panel select') !== null"));
  // Each select is at least as wide as its longest option's text and the arrow.
  json cut = app().js(R"(
    const probe = document.createElement("span");
    probe.style.cssText = "position:absolute;visibility:hidden;white-space:nowrap";
    document.body.append(probe);
    const cut = [];
    for (const s of document.querySelectorAll(".theme-panel select")) {
      probe.style.font = getComputedStyle(s).font;
      for (const o of s.options) {
        probe.textContent = o.textContent;
        if (probe.getBoundingClientRect().width + 16 > s.clientWidth) cut.push(o.textContent);
      }
    }
    probe.remove();
    return cut;)");
  EXPECT_EQ(cut, json::array());
  app().screenshot("layout-760-theme-panel");
  click_titled("Close");
  // With the theme's name in its button: one row at any width, the labels
  // back only where they fit.
  for (int width : {1200, 1000, k_min_width}) {
    resize_to(width);
    EXPECT_EQ(app().js(R"(
      const bar = document.querySelector(".toolbar");
      return [bar.scrollWidth <= bar.clientWidth, bar.querySelectorAll("button").length];)"),
              json::array({true, 15}))
        << width;
    EXPECT_EQ(toolbar_places()["rows"], 1) << width;
  }
  EXPECT_EQ(app().js("return document.querySelector('.toolbar').hasAttribute('data-compact');"),
            true);
  // As wide as the screen goes, the theme's name still keeps the labels out;
  // once it goes, they are back.
  resize_to(1600);
  app().screenshot("layout-1600-theme-named");
  app().js(R"(document.querySelector(".toolbar button[aria-label^='Theme']").click();)");
  click("Default");
  click_titled("Close");
  EXPECT_TRUE(
      app().wait_for("!document.querySelector('.toolbar').hasAttribute('data-compact') && "
                     "document.querySelector('.toolbar').scrollWidth <= "
                     "document.querySelector('.toolbar').clientWidth",
                     5))
      << app().js("return document.querySelector('.toolbar').scrollWidth;").dump();
  app().screenshot("layout-1600-default-theme");
  reset_window();
  resize_to(1200);
}

TEST(layout, ctrl_a_selects_the_document_only) {
  reset_window();
  scratch dir;
  open_through_dialog(dir.file("guide.md", "# Guide\n\nOnly this.\n"));
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1') !== null"));
  ASSERT_TRUE(real_click("article.doc p"));
  ASSERT_TRUE(app().press_keys({"ctrl+a"}));
  EXPECT_EQ(app().js("return String(getSelection()).trim();"), "Guide\n\nOnly this.");
  reset_window();
}

TEST(layout, the_question_dialog_in_dark_and_light) {
  reset_window();
  scratch dir;
  open_through_dialog(dir.file("notes.txt", "notes\n"));
  click("Edit");
  set_editor_text("edited");
  click("Cancel");
  ASSERT_TRUE(app().wait_for("document.querySelector('.dialog[role=dialog]') !== null"));
  EXPECT_EQ(app().js(R"(
    const d = document.querySelector(".dialog[role=dialog]");
    return [d.getAttribute("aria-modal"),
            document.getElementById(d.getAttribute("aria-labelledby"))?.textContent,
            d.contains(document.activeElement)];)"),
            json::array({"true", "Discard your edits to notes.txt?", true}));
  app().screenshot("question-dark");
  EXPECT_EQ(answer_question("Keep Editing")[0], "Discard your edits to notes.txt?");
  click_titled("Switch to light mode");
  click("Cancel");
  ASSERT_TRUE(app().wait_for("document.querySelector('.dialog[role=dialog]') !== null"));
  app().screenshot("question-light");
  EXPECT_EQ(answer_question("Discard")[0], "Discard your edits to notes.txt?");
  click_titled("Switch to dark mode");
  reset_window();
}

}  // namespace
}  // namespace ivrel::testing
