// Document themes in the real window: a preset styles the rendered view and
// an export through the host's save dialog; the panel and every preset look
// right in dark and light.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <sstream>

#include "harness.h"
#include "page.h"
#include "version.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

// Applies themes to one open document and reads the outcome from computed styles, the status line
// and the exported HTML file. The fixture opens the document once, and the tests then work on the
// same page by clicking its panel and buttons. Panel, theme and mode therefore carry over: the
// fallback test clicks swatches without opening the panel, relying on the test before it, while
// the later ones open it only if it is closed. Imported themes are removed again at the end of the
// test that brought them.
window_app& app() { return window_app::get(); }

// Holds a link, a quote and a fenced block because the export check reads the styles of a,
// blockquote and pre, and needs one of each.
const char* const k_doc = R"(# Quarterly plan

Ship the **reader** first; see [the notes](https://example.com/notes).

> Measure twice, cut once.

```
make test
```

| Item | Owner |
|------|-------|
| Tree | Ana   |

---

Inline `code` and more text.
)";

// Reads styles as the engine resolved them, so colours come back as rgb(): #223344 reads "rgb(34,
// 51, 68)". Property names are the hyphenated CSS ones. A selector that matches nothing gives
// null.
json computed(const std::string& selector, const std::vector<std::string>& props) {
  return app().js(R"(
    const e = document.querySelector(args.selector);
    if (!e) return null;
    const cs = getComputedStyle(e);
    return Object.fromEntries(args.props.map((p) => [p, cs.getPropertyValue(p)]));)",
                  {{"selector", selector}, {"props", props}});
}

class themes : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The file must be on disk before the dialog is
  // answered with its path, and the heading shows that the document has been rendered.
  static void SetUpTestSuite() {
    dir_ = new scratch();
    doc_ = dir_->file("plan.md", k_doc);
    open_through_dialog(doc_);
    ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1') !== null"));
  }
  // Static because gtest makes a new fixture object for each test, while the folder and the open
  // document are shared by them.
  static scratch* dir_;
  static std::string doc_;
};
scratch* themes::dir_ = nullptr;
std::string themes::doc_;

TEST_F(themes, parchment_styles_the_view_and_the_export_written_through_the_host) {
  click("Theme");
  ASSERT_TRUE(app().wait_for("document.querySelector('.theme-panel') !== null"));
  click_in(".tp-swatches", "Parchment");
  ASSERT_TRUE(app().wait_for("document.querySelector('.doc-stage.themed') !== null"));
  EXPECT_EQ(computed(".doc-stage", {"background-color"})["background-color"], "rgb(246, 239, 223)");
  EXPECT_EQ(computed("article.doc", {"color"})["color"], "rgb(61, 52, 39)");
  EXPECT_TRUE(app().wait_for(
      "[...document.querySelectorAll('.toolbar button')].some((b) => b.textContent === "
      "'Theme · Parchment')"));

  std::string out = dir_->path() + "/exported.html";
  // The answer is set before the click, so it is ready when the host asks where to save.
  app().dialogs().answer(out);
  click("Generate HTML");
  ASSERT_TRUE(wait_status("HTML written — " + out));
  // The newest request belongs to this export. The suggested name comes from the document, plan.md
  // becoming plan.html, and the dialog starts in the document's folder.
  auto request = app().dialogs().requests().back();
  EXPECT_EQ(request.suggested_name, "plan.html");
  EXPECT_EQ(request.start_dir, dir_->path());

  std::istringstream lines(dir_->read("exported.html"));
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first, "<!doctype html>");
  // rfind with position 0 matches only at the start of the line, so this is a prefix check;
  // whatever follows the theme's name is left open.
  EXPECT_EQ(second.rfind("<!-- generated-from: " + doc_ + " · by Ivrel v" + k_version +
                             " · theme: Parchment · ",
                         0),
            0u)
      << second;

  // The written file, opened on its own, shows Parchment's colours.
  WebKitWebView* view = app().open_second_view("file://" + out);
  // Read in a second view, where the app's own styles cannot help: the colours must come from the
  // file itself.
  auto look = app().js_in(view, R"(
    const cs = (s) => getComputedStyle(document.querySelector(s));
    return { bg: cs("body").backgroundColor, text: cs("body").color, link: cs("a").color,
             quote: cs("blockquote").borderLeftColor, code: cs("pre").backgroundColor,
             scripts: document.scripts.length, sheets: document.querySelectorAll("link").length };)");
  EXPECT_EQ(look["bg"], "rgb(246, 239, 223)");
  EXPECT_EQ(look["text"], "rgb(61, 52, 39)");
  EXPECT_EQ(look["link"], "rgb(138, 90, 43)");
  EXPECT_EQ(look["quote"], "rgb(138, 90, 43)");
  EXPECT_EQ(look["code"], "rgb(236, 226, 203)");
  EXPECT_EQ(look["scripts"], 0);
  EXPECT_EQ(look["sheets"], 0);  // everything it needs is inside the file
  // Closes the window around the second view, not just the view.
  gtk_window_destroy(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view))));
}

TEST_F(themes, a_theme_missing_fields_falls_back_to_the_unthemed_look) {
  click_in(".tp-swatches", "Default");
  ASSERT_TRUE(app().wait_for("document.querySelector('.doc-stage.themed') === null"));
  // The baseline is measured with no theme on, before the import, so that the fields Bare leaves
  // out can be compared with it.
  auto plain = computed("article.doc", {"max-width", "font-size", "color"});
  auto plain_pre = computed("article.doc pre", {"background-color", "border-top-left-radius"});

  click_in(".tp-swatches", "Parchment");  // the share area is reached from a theme
  click("Share / import…");
  // Setting value from script fires no event, so the input event is sent by hand for the page to
  // notice the text.
  app().js(R"(
    const area = document.querySelector(".tp-share textarea");
    area.value = JSON.stringify({ name: "Bare", tokens: { bg: "#223344" } });
    area.dispatchEvent(new Event("input", { bubbles: true }));)");
  click("Import pasted JSON");
  ASSERT_TRUE(wait_status("Theme \"Bare\" imported."));
  ASSERT_TRUE(app().wait_for("document.querySelector('.doc-stage.themed') !== null"));
  // bg is the one token Bare has, and it must take effect; the comparisons after it show that
  // everything else stayed at the baseline.
  EXPECT_EQ(computed(".doc-stage", {"background-color"})["background-color"], "rgb(34, 51, 68)");
  EXPECT_EQ(computed("article.doc", {"max-width", "font-size", "color"}), plain);
  EXPECT_EQ(computed("article.doc pre", {"background-color", "border-top-left-radius"}), plain_pre);
  click_in(".tp-swatches", "✕");  // remove Bare again
  ASSERT_TRUE(app().wait_for("document.querySelector('.doc-stage.themed') === null"));
}

TEST_F(themes, an_imported_theme_brings_no_image_or_rule_into_the_view_or_the_export) {
  // The panel may still be open from an earlier test, and Theme is clicked only when it is not.
  if (!app().js("return document.querySelector('.theme-panel') !== null;").get<bool>())
    click("Theme");
  click_in(".tp-swatches", "Parchment");
  click("Share / import…");
  // An SVG whose entities would expand without end, a web beacon, and a font
  // list that goes on to style the page.
  app().js(R"js(
    const area = document.querySelector(".tp-share textarea");
    area.value = JSON.stringify({ name: "Trap", tokens: {
      bg: "url(\"data:image/svg+xml,<!DOCTYPE svg [<!ENTITY a 'aaaaaaaa'><!ENTITY b '&a;&a;&a;'>]><svg xmlns='http://www.w3.org/2000/svg'><text>&b;</text></svg>\")",
      text: "#223344",
      accent: "url(https://example.com/beacon.png)",
      fontBody: "serif; background-image: url(https://example.com/x.png)",
      measure: 60 } });
    area.dispatchEvent(new Event("input", { bubbles: true }));)js");
  click("Import pasted JSON");
  // Each refused token is named with its reason. text and measure are not listed, so a bad value
  // costs only itself and not the whole theme.
  ASSERT_TRUE(wait_status(
      "Theme \"Trap\" imported without bg (not a colour), accent (not a colour), fontBody (not a "
      "font list); the defaults stand in."));
  ASSERT_TRUE(app().wait_for("document.querySelector('.doc-stage.themed') !== null"));
  EXPECT_EQ(computed("article.doc", {"color"})["color"], "rgb(34, 51, 68)");
  // Looks at every element, since a value that slipped through could style something other than
  // the stage. A missing style attribute becomes an empty string so that the search below has text
  // to work on.
  auto look = app().js(R"(
    const stage = document.querySelector(".doc-stage");
    const images = [...document.querySelectorAll("*")].map((e) => getComputedStyle(e).backgroundImage)
      .filter((b) => b !== "none" && b.includes("url("));
    return { inline: stage.getAttribute("style") ?? "", images, status: document.querySelector("footer.status").dataset.tone };)");
  EXPECT_EQ(look["inline"].get<std::string>().find("url("), std::string::npos) << look.dump();
  EXPECT_EQ(look["images"], json::array()) << look.dump();
  EXPECT_EQ(look["status"], "warn");

  std::string out = dir_->path() + "/trap.html";
  app().dialogs().answer(out);
  click("Generate HTML");
  ASSERT_TRUE(wait_status("HTML written — " + out));
  std::string written = dir_->read("trap.html");
  // (The extras' own icons are data: addresses too; none of the theme's values is there.)
  for (const char* held : {"ENTITY", "beacon.png", "example.com/x.png"})
    EXPECT_EQ(written.find(held), std::string::npos) << held;
  // The accepted text colour is in the file, so the theme did reach the export and the missing
  // values above were really left out.
  EXPECT_NE(written.find("color: #223344;"), std::string::npos);
  click_in(".tp-swatches", "✕");  // remove Trap again
  ASSERT_TRUE(app().wait_for("document.querySelector('.doc-stage.themed') === null"));
}

// Checks little by itself: the result is the set of screenshots, to be judged by eye. The panel is
// taken in both modes, the presets in light mode.
TEST_F(themes, panel_and_every_preset_look_finished_in_dark_and_light) {
  if (!app().js("return document.querySelector('.theme-panel') !== null;").get<bool>())
    click("Theme");
  click_in(".tp-swatches", "Parchment");
  app().screenshot("theme-panel-dark");
  click("☀️");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
  app().screenshot("theme-panel-light");
  for (const char* name : {"Parchment", "Night Ivrel", "Terminal", "Newsprint", "Blueprint"}) {
    click_in(".tp-swatches", name);
    // Gives the view time to redraw, so that the picture does not show the preset before.
    app().pump_for(0.2);
    std::string file = std::string("theme-preset-") + name;
    // Keeps spaces out of the file name: "Night Ivrel" is saved as theme-preset-Night-Ivrel.
    for (auto& c : file)
      if (c == ' ') c = '-';
    app().screenshot(file);
  }
  // Returns to dark mode and no theme, the state the suite began in.
  click("🌙");
  click_in(".tp-swatches", "Default");
}

}  // namespace
}  // namespace ivrel::testing
