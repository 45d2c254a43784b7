// A project's documents in the real window as their code-hosting site shows
// them: front matter as a table, no byte-order mark, alerts by the site's
// rules, heading ids, links and autolinks as the reference renders them, and
// every diagram of a page drawn, in dark and light and after an edit.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

window_app& app() { return window_app::get(); }

// U+FEFF encoded as UTF-8, three bytes. Only the README gets it in front, so one sample can show
// both that the page hides the mark and that a save keeps it.
const char* const k_bom = "\xEF\xBB\xBF";

// Nearly every line here is matched by an assertion below, so text and expectations change
// together. The flowchart has to stay the first mermaid block and hold the first "A[Start]",
// because the edit test replaces that text and then looks at the first image. The js block is no
// diagram and must not be counted as one.
const char* const k_readme = R"md(---
title: Sample project
version: 1.10
tags: [reader, markdown]
---
# Sample project

## Version 0.3  (2012)

> [!NOTE]
> A capital marker.

> [!Note]
> A mixed-case marker.

> [!important]
> A small-letter marker.

> [!WARNING] On the marker's line.
> Stays a quote.

> \[!TIP]
> Escaped, stays a quote.

Needs name@1.2.3, mail dev@example.org; see [files](ftp://ftp.example.org/pub/),
[chat](irc://irc.example.org/#ivrel) and [call](tel:+15550100).

<img src="logo.png" alt="Logo" loading="lazy">

```mermaid
graph TD
  A[Start] --> B{Choice}
  B --> C[Done]
```

```mermaid
sequenceDiagram
  Alice->>Bob: Hello
  Bob-->>Alice: Hi
```

```mermaid
classDiagram
  Animal <|-- Duck
  Animal : +int age
```

```mermaid
stateDiagram-v2
  [*] --> Still
  Still --> Moving
```

```mermaid
pie title Pets
  "Dogs" : 3
  "Cats" : 2
```

```mermaid
erDiagram
  CUSTOMER ||--o{ ORDER : places
```

```mermaid
gantt
  dateFormat YYYY-MM-DD
  section Work
  Task :a1, 2024-01-01, 3d
```

```js
const answer = 42;
```
)md";

// A no-break space alone on a line, a footnote written in a list item, raw
// HTML blocks in a row, and a loose task list.
const char* const k_guide =
    "# Guide\n\n- first item\n\xC2\xA0\n- second item[^n]\n  [^n]: A note written in the "
    "list.\n\n<img alt=\"A\" src=\"a.png\">\n\n<img alt=\"B\" src=\"b.png\">\n\n- [ ] open "
    "task\n\n  more about it\n- [x] done "
    "task\n";

// The number of mermaid blocks in k_readme. k_all_drawn asks for exactly this many images, so a
// block added there without a change here makes each wait on it time out.
const int k_diagrams = 7;

// Every diagram of the article drawn: an image, loaded, and no failure.
const std::string k_all_drawn =
    "(() => { const a = document.querySelector('article.doc'); if (!a) return false;"
    " const imgs = [...a.querySelectorAll('figure.ivrel-diagram > img')];"
    " return imgs.length === " +
    std::to_string(k_diagrams) +
    " && imgs.every((i) => i.complete && i.naturalWidth > 0) &&"
    " !a.querySelector('.ivrel-diagram-error, pre.mermaid'); })()";

// The image sources in document order, so the same index means the same diagram in two calls.
// Comparing two results shows whether a diagram was drawn again.
json diagram_sources() {
  return app().js(
      "return [...document.querySelectorAll('article.doc figure.ivrel-diagram > img')]"
      ".map((i) => i.src);");
}

// Reads in binary mode so that the byte-order mark and line ends arrive as stored. A file that
// cannot be opened gives an empty string.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sample files are written once and shared by all the tests, while the window is reset before
// each one. The edit test saves into the shared README, so tests that run after it find "A[Begin]"
// there; they check that the diagrams are drawn but not that label.
class site_docs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new scratch();
    readme_ = dir_->file("project/README.md", std::string(k_bom) + k_readme);
    guide_ = dir_->file("project/docs/guide.md", k_guide);
  }
  void SetUp() override { reset_window(); }
  // Opens the README and returns once all its diagrams are loaded, up to 40 seconds later. On a
  // timeout the message shows the last 90 characters of each figure's text, which tells which
  // diagram is stuck. It returns void because googletest's ASSERT macros need that.
  static void open_readme() {
    open_through_dialog(readme_);
    ASSERT_TRUE(app().wait_for(k_all_drawn, 40)) << app().js(
        "return [...document.querySelectorAll('article.doc figure.ivrel-diagram')]"
        ".map((f) => f.textContent.slice(-90));");
  }
  static scratch* dir_;
  static std::string readme_, guide_;
};
scratch* site_docs::dir_ = nullptr;
std::string site_docs::readme_, site_docs::guide_;

TEST_F(site_docs, a_readme_reads_as_the_site_shows_it) {
  open_readme();
  // One script gathers everything, so all the checks below see the same state of the page. The
  // mark is looked for in the raw textContent, since \s in JavaScript also matches U+FEFF and
  // text() would remove it.
  auto shape = app().js(R"js(
    const a = document.querySelector("article.doc");
    const text = (e) => e.textContent.replace(/\s+/g, " ").trim();
    // The article's first block, in its first run of blocks.
    const table = a.querySelector(":scope > .doc-chunk").firstElementChild;
    return {
      first: table.localName,
      keys: [...table.querySelectorAll(":scope > thead th")].map(text),
      values: [...table.querySelectorAll(":scope > tbody > tr > td")].map((td) =>
          td.querySelector("table") ? [...td.querySelectorAll("td")].map(text) : text(td)),
      rules: a.querySelectorAll("hr").length,
      mark: a.textContent.includes("\uFEFF"),
      headings: [...a.querySelectorAll("h1, h2")].map((h) => [text(h), h.id]),
      alerts: [...a.querySelectorAll(".markdown-alert")].map((e) =>
          [e.className, text(e.querySelector(".markdown-alert-title"))]),
      quotes: [...a.querySelectorAll("blockquote")].map(text),
      mails: [...a.querySelectorAll("a[href^='mailto:']")].map((l) => l.getAttribute("href")),
      links: [...a.querySelectorAll("a[href]")].map((l) => l.getAttribute("href"))
          .filter((h) => !h.startsWith("mailto:")),
      loading: a.querySelector("img[alt='Logo']")?.getAttribute("loading") ?? null,
    };)js");
  EXPECT_EQ(shape["first"], "table");
  EXPECT_EQ(shape["keys"], json({"title", "version", "tags"}));
  // The version stays text: read as a number, 1.10 would come out as 1.1. The tags cell holds a
  // table of its own, which the script turns into an inner array.
  EXPECT_EQ(shape["values"],
            json::array({"Sample project", "1.10", json::array({"reader", "markdown"})}));
  // The "---" that opens the front matter would become a rule if it were read as Markdown.
  EXPECT_EQ(shape["rules"], 0);
  EXPECT_EQ(shape["mark"], false);
  // The id is made from the heading as written: lower case, dot and parentheses dropped, one
  // hyphen for each space. The two spaces in "Version 0.3  (2012)" thus give "version-03--2012",
  // though text() folds them into one. The explicit json::array calls matter, as nlohmann reads a
  // bare list of string-led pairs as an object.
  EXPECT_EQ(shape["headings"],
            json::array({json::array({"Sample project", "user-content-sample-project"}),
                         json::array({"Version 0.3 (2012)", "user-content-version-03--2012"})}));
  // The marker's case does not matter: NOTE, Note and important all become alerts, with a
  // lower-case class and a capitalised title.
  EXPECT_EQ(shape["alerts"],
            json::array({json::array({"markdown-alert markdown-alert-note", "Note"}),
                         json::array({"markdown-alert markdown-alert-note", "Note"}),
                         json::array({"markdown-alert markdown-alert-important", "Important"})}));
  // Only the two quotes that fail the alert rules remain blockquotes, so an alert is not one in
  // the page.
  EXPECT_EQ(shape["quotes"], json({"[!WARNING] On the marker's line. Stays a quote.",
                                   "[!TIP] Escaped, stays a quote."}));
  EXPECT_EQ(shape["mails"], json({"mailto:dev@example.org"}));
  EXPECT_EQ(shape["links"],
            json({"ftp://ftp.example.org/pub/", "irc://irc.example.org/#ivrel", "tel:+15550100"}));
  EXPECT_EQ(shape["loading"], "lazy");

  app().js("document.querySelector('.pane').scrollTop = 0;");
  app().screenshot("site-readme-dark");
  click("☀️");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
  app().pump_for(0.3);
  app().screenshot("site-readme-light");
  click("🌙");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'dark'"));

  // The Raw view shows the text as written, the mark left out.
  click("Raw");
  // Twelve characters are three dashes, a line break and "title: S". A mark left in front would
  // take the first place and push the S out.
  EXPECT_EQ(app().js("return document.querySelector('pre.raw').textContent.slice(0, 12);"),
            "---\ntitle: S");
  click("Rendered");
  ASSERT_TRUE(app().wait_for(k_all_drawn, 40));
}

TEST_F(site_docs, a_click_on_a_telephone_link_opens_it_outside) {
  open_readme();
  // Counted before the click, so that an address opened earlier cannot satisfy the wait.
  size_t opened = app().opened_uris().size();
  ASSERT_TRUE(real_click("article.doc a[href^='tel:']"));
  EXPECT_TRUE(app().pump_until([&] { return app().opened_uris().size() > opened; }, 5));
  EXPECT_EQ(app().opened_uris().back(), "tel:+15550100");
  // The window's own page has not navigated to the link.
  EXPECT_EQ(app().js("return location.origin + location.pathname;"),
            "ivrel://localhost/index.html");
}

TEST_F(site_docs, every_diagram_draws_in_dark_and_light_and_after_an_edit) {
  // A change of mode while the page is still drawing: every diagram ends up
  // drawn, in the mode the page shows last.
  open_through_dialog(readme_);
  // Waits for a single figure only. Waiting for k_all_drawn would let the drawing finish before
  // the mode changes.
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc figure.ivrel-diagram') !== null", 40));
  click("☀️");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
  ASSERT_TRUE(app().wait_for(k_all_drawn, 40)) << diagram_sources().dump().substr(0, 400);
  // The baseline for the dark mode: the wait below needs each source to differ from the one at the
  // same index, because k_all_drawn alone would already hold for the light images.
  json light = diagram_sources();
  app().js("document.querySelector('figure.ivrel-diagram').scrollIntoView();");
  app().screenshot("site-diagrams-light");
  click("🌙");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'dark'"));
  // Each drawing again, in the dark theme.
  ASSERT_TRUE(app().wait_for(k_all_drawn + " && (() => { const now = " +
                                 "[...document.querySelectorAll('article.doc figure.ivrel-diagram "
                                 "> img')].map((i) => i.src); return now.every((s, i) => s !== " +
                                 light.dump() + "[i]); })()",
                             40));
  app().js("document.querySelector('figure.ivrel-diagram').scrollIntoView();");
  app().screenshot("site-diagrams-dark");

  // An edit previewed in the Rendered view draws every diagram again, the changed one too.
  json before = diagram_sources();
  click("Edit");
  ASSERT_TRUE(wait_editor());
  // Replaces eight characters with eight, so the document keeps its length and the size check
  // after the save holds.
  app().js(std::string(k_editor_view) + R"(
    const view = editorView();
    const at = view.state.doc.toString().indexOf("A[Start]");
    view.dispatch({ changes: { from: at, to: at + 8, insert: "A[Begin]" }, userEvent: "input.type" });)");
  click("Rendered");
  // The label is looked for in the decoded image source, so the drawing from before the edit
  // cannot end the wait.
  ASSERT_TRUE(app().wait_for(k_all_drawn +
                                 " && decodeURIComponent(document.querySelector('article.doc "
                                 "figure.ivrel-diagram > img').src).includes('Begin')",
                             40));
  EXPECT_NE(diagram_sources()[0], before[0]);
  // The save writes the edit behind the byte-order mark the file had.
  click("Save Ctrl+S");
  ASSERT_TRUE(wait_status("Saved — " + readme_)) << status().dump();
  const std::string saved = file_bytes(readme_);
  EXPECT_EQ(saved.substr(0, 3), k_bom);
  EXPECT_EQ(saved.substr(3, 4), "---\n");
  EXPECT_NE(saved.find("A[Begin]"), std::string::npos);
  // Equal sizes rule out a second mark and any line end added, dropped or converted.
  EXPECT_EQ(saved.size(), std::string(k_bom).size() + std::string(k_readme).size());
}

TEST_F(site_docs, a_folder_of_documents_reads_as_the_site_shows_them) {
  // The answer is set before the click that brings up the dialog.
  app().dialogs().answer(dir_->path() + "/project");
  click("Open folder…");
  ASSERT_TRUE(wait_status("Folder: project")) << status().dump();
  // Returns whether the row was found, so a missing file fails here and not as a timeout on the
  // status.
  ASSERT_TRUE(app()
                  .js(R"(
    const r = [...document.querySelectorAll(".tree-row.file")].find((e) => e.textContent === "guide.md");
    r?.click();
    return Boolean(r);)")
                  .get<bool>());
  ASSERT_TRUE(wait_status(guide_)) << status().dump();
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc section.footnotes') !== null"));
  // Here text() folds only spaces and line breaks, but trim() still strips a no-break space at the
  // end. The first item is therefore also taken as raw textContent.
  auto shape = app().js(R"js(
    const a = document.querySelector("article.doc");
    const text = (e) => e.textContent.replace(/[ \n]+/g, " ").trim();
    const lists = [...a.querySelectorAll(":scope > .doc-chunk > ul")];
    const first = a.querySelector("[alt='A']");
    return {
      lists: lists.length,
      firstItem: lists[0].children[0].textContent,
      items: [...lists[0].children].map(text),
      note: [...a.querySelectorAll("section.footnotes li > p")].map(text),
      between: first?.nextSibling?.nodeType === Node.TEXT_NODE &&
          first.nextSibling.nextSibling?.getAttribute("alt"),
      task: [...lists[1].children[0].children].map((e) => e.localName),
      // The checkbox stands beside the first line of its paragraph.
      beside: (() => {
        const box = lists[1].querySelector("li > input").getBoundingClientRect();
        const line = lists[1].querySelector("li > p").getBoundingClientRect();
        return box.right <= line.left + 1 && box.top < line.top + 20 && box.bottom > line.top;
      })(),
    };)js");
  // The line of a no-break space is the first item's text, not a blank line.
  EXPECT_EQ(shape["lists"], 2);
  EXPECT_EQ(shape["firstItem"], "first item\n\u00a0");
  // The 1 after "second item" is the number of the footnote reference.
  EXPECT_EQ(shape["items"], json({"first item", "second item1"}));
  EXPECT_EQ(shape["note"], json({"A note written in the list. ↩"}));
  // The two images are siblings with just a text node between them, so neither raw block is
  // wrapped in an element.
  EXPECT_EQ(shape["between"], "B");
  // In a loose item the checkbox is a sibling of the paragraphs, not inside the first one.
  EXPECT_EQ(shape["task"], json({"input", "p", "p"}));
  EXPECT_EQ(shape["beside"], true);
  app().screenshot("site-guide-dark");

  // The README from the tree, its diagrams all drawn.
  app().js(R"(
    [...document.querySelectorAll(".tree-row.file")].find((e) => e.textContent === "README.md")?.click();)");
  ASSERT_TRUE(wait_status(readme_)) << status().dump();
  ASSERT_TRUE(app().wait_for(k_all_drawn, 40));
}

TEST_F(site_docs, the_export_shows_the_front_matter_table_and_the_sites_ids) {
  open_readme();
  std::string out = dir_->path() + "/README.html";
  app().dialogs().answer(out);
  click("Generate HTML");
  ASSERT_TRUE(wait_status("HTML written — " + out)) << status().dump();
  WebKitWebView* view = app().open_second_view("file://" + out);
  auto look = app().js_in(view, R"js(
    const text = (e) => e.textContent.replace(/\s+/g, " ").trim();
    return {
      keys: [...document.querySelectorAll("table:first-of-type > thead th")].map(text),
      ids: [...document.querySelectorAll("h1, h2")].map((h) => h.id),
      alerts: document.querySelectorAll(".markdown-alert").length,
      mark: document.body.textContent.includes("\uFEFF"),
      comments: document.createNodeIterator(document.body, NodeFilter.SHOW_COMMENT).nextNode() !== null,
      diagrams: document.querySelectorAll("figure.ivrel-diagram img").length,
    };)js");
  EXPECT_EQ(look["keys"], json({"title", "version", "tags"}));
  // The same ids as in the window, but without the "user-content-" prefix.
  EXPECT_EQ(look["ids"], json({"sample-project", "version-03--2012"}));
  EXPECT_EQ(look["alerts"], 3);
  EXPECT_EQ(look["mark"], false);
  EXPECT_EQ(look["comments"], false);
  EXPECT_EQ(look["diagrams"], k_diagrams);
  // Closes the window that holds the second view, found through the view's root.
  gtk_window_destroy(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view))));
  EXPECT_EQ(fs::exists(out), true);
}

}  // namespace
}  // namespace ivrel::testing
