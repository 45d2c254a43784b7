// Extended Markdown in the real window: highlighted code, alerts, footnotes,
// emoji, math and diagrams as the page shows them in dark and light, hostile
// formulas and diagrams that run nothing, and View ▸ Extended Markdown
// switching back to the standard rendering.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

const char* const k_doc = R"md(# Extras

> [!NOTE]
> Useful information.

> [!WARNING]
> Mind the step.

Done :tada: and :+1:, but `:tada:` stays; :no-such-code: too.

A claim[^src] and inline math $x^2 + y_1$.

$$
\int_0^1 f(x)\,dx
$$

Broken $\frac{1}{$ formula, and $\href{javascript:window.__ran=1}{click}$ and $\url{javascript:window.__ran=2}$.

```js
const answer = "forty-two"; // the answer
```

```mermaid
graph TD
  A[Start] --> B{Choice}
  B --> C[Done]
```

```mermaid
%%{init: {"securityLevel": "loose"}}%%
graph LR
  X["<img src=x onerror=window.__ran=3>"] --> Y
  click X call alert("ran")
  click Y href "javascript:window.__ran=4"
```

```mermaid
graph TD
  this is not -- a diagram ((
```

- [x] shipped
- [ ] next

| a | b | c | d | e | f | g | h | i | j | k | l |
|---|---|---|---|---|---|---|---|---|---|---|---|
| a-long-cell-value | a-long-cell-value | a-long-cell-value | a-long-cell-value | a-long-cell-value | a-long-cell-value | a-long-cell-value | a-long-cell-value | a-long-cell-value | a-long-cell-value | a-long-cell-value | a-long-cell-value |

[^src]: The source of the claim.
)md";

json look(const std::string& selector, const std::string& prop) {
  return app().js(R"js(
    const e = document.querySelector(args.selector);
    return e ? getComputedStyle(e).getPropertyValue(args.prop) : null;)js",
                  {{"selector", selector}, {"prop", prop}});
}

void activate_menu(const char* action) {
  g_action_group_activate_action(G_ACTION_GROUP(g_application_get_default()), action, nullptr);
}

class extras : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new scratch();
    doc_ = dir_->file("extras.md", k_doc);
    open_through_dialog(doc_);
    ASSERT_TRUE(app().wait_for("document.querySelector('article.doc .hljs-keyword') !== null", 20));
    ASSERT_TRUE(app().wait_for(
        "document.querySelectorAll('article.doc figure.ivrel-diagram img').length === 2 && "
        "[...document.querySelectorAll('article.doc figure.ivrel-diagram img')].every("
        "(i) => i.complete && i.naturalWidth > 0) && "
        "document.querySelector('article.doc .ivrel-diagram-error') !== null",
        30));
  }
  static scratch* dir_;
  static std::string doc_;
};
scratch* extras::dir_ = nullptr;
std::string extras::doc_;

TEST_F(extras, every_construct_renders_in_the_shape_the_sites_use) {
  auto shape = app().js(R"js(
    const a = document.querySelector("article.doc");
    const q = (s) => a.querySelector(s);
    return {
      note: q(".markdown-alert-note > .markdown-alert-title")?.textContent,
      warning: q(".markdown-alert-warning > .markdown-alert-title")?.textContent,
      literalMarker: a.textContent.includes("[!NOTE]"),
      codeKept: [...a.querySelectorAll("p > code")].map((c) => c.textContent),
      footnoteRef: q("sup > a[href='#footnote-src']")?.textContent,
      footnote: q("section.footnotes li[id='user-content-footnote-src']")?.textContent.trim(),
      inlineMath: !!q("span.katex math msup") && !!q("span.katex math msub"),
      displayMath: !!q("math[display='block'] msubsup, math[display='block'] munderover"),
      mathWidth: q("math[display='block']")?.getBoundingClientRect().width ?? 0,
      mathError: q(".katex-error")?.textContent,
      mathLinks: a.querySelectorAll("math [href], math a").length,
      keyword: q("pre code .hljs-keyword")?.textContent,
      string: q("pre code .hljs-string")?.textContent,
      comment: q("pre code .hljs-comment")?.textContent,
      diagramSrc: q("figure.ivrel-diagram img")?.getAttribute("src").slice(0, 26),
      diagramError: q(".ivrel-diagram-error")?.textContent.startsWith("Diagram not drawn: "),
      errorSource: q(".ivrel-diagram-error")?.parentElement.querySelector("pre code")?.textContent,
      svgInPage: a.querySelectorAll("svg, foreignObject, style, script").length,
      checkboxes: a.querySelectorAll("li > input[type=checkbox][disabled]").length,
      bullet: getComputedStyle(q("li:has(> input)")).listStyleType,
      tableScrolls: q("table").scrollWidth > q("table").clientWidth,
      articleFits: a.scrollWidth <= a.clientWidth + 1,
      ran: window.__ran ?? null,
    };)js");
  EXPECT_EQ(shape["note"], "Note");
  EXPECT_EQ(shape["warning"], "Warning");
  EXPECT_EQ(shape["literalMarker"], false);
  EXPECT_EQ(shape["codeKept"][0], ":tada:");
  EXPECT_NE(app()
                .js("return document.querySelector('article.doc').textContent;")
                .get<std::string>()
                .find("Done 🎉 and 👍, but :tada: stays; :no-such-code: too."),
            std::string::npos);
  EXPECT_EQ(shape["footnoteRef"], "1");
  EXPECT_NE(shape["footnote"].get<std::string>().find("The source of the claim."),
            std::string::npos);
  EXPECT_EQ(shape["inlineMath"], true);
  EXPECT_EQ(shape["displayMath"], true);
  EXPECT_GT(shape["mathWidth"].get<double>(), 20);
  EXPECT_EQ(shape["mathError"], "\\frac{1}{");
  EXPECT_EQ(shape["mathLinks"], 0);
  EXPECT_EQ(shape["keyword"], "const");
  EXPECT_EQ(shape["string"], "\"forty-two\"");
  EXPECT_EQ(shape["comment"], "// the answer");
  EXPECT_EQ(shape["diagramSrc"], "data:image/svg+xml;charset");
  EXPECT_EQ(shape["diagramError"], true);
  EXPECT_EQ(shape["errorSource"], "graph TD\n  this is not -- a diagram ((");
  EXPECT_EQ(shape["svgInPage"], 0);
  EXPECT_EQ(shape["checkboxes"], 2);
  EXPECT_EQ(shape["bullet"], "none");
  EXPECT_EQ(shape["tableScrolls"], true);
  EXPECT_EQ(shape["articleFits"], true);
  EXPECT_TRUE(shape["ran"].is_null());
}

TEST_F(extras, footnote_links_scroll_like_heading_anchors) {
  // The note is at the document's end: it comes into view as far as the pane scrolls.
  const std::string note_in_view =
      "(() => { const p = document.querySelector('.pane').getBoundingClientRect();"
      " const n = document.getElementById('user-content-footnote-src').getBoundingClientRect();"
      " return document.querySelector('.pane').scrollTop > 0 && n.top >= p.top &&"
      " n.bottom <= p.bottom; })()";
  app().js("document.querySelector('.pane').scrollTop = 0;");
  ASSERT_FALSE(app().js("return " + note_in_view + ";").get<bool>());
  app().js("document.querySelector(\"article.doc sup > a[href='#footnote-src']\").click();");
  ASSERT_TRUE(app().wait_for(note_in_view));
  app().js("document.querySelector(\"article.doc a[href='#footnote-ref-src']\").click();");
  ASSERT_TRUE(app().wait_for(
      "Math.abs(document.getElementById('user-content-footnote-ref-src').getBoundingClientRect()"
      ".top - document.querySelector('.pane').getBoundingClientRect().top) < 4"));
}

TEST_F(extras, token_and_alert_colours_follow_dark_and_light) {
  app().js("document.querySelector('.pane').scrollTop = 0;");
  EXPECT_EQ(look("article.doc .hljs-keyword", "color"), "rgb(208, 142, 192)");
  EXPECT_EQ(look("article.doc .markdown-alert-note .markdown-alert-title", "color"),
            "rgb(77, 148, 232)");
  app().screenshot("extras-dark");
  app().js("document.querySelector('.pane').scrollTop = 700;");
  app().screenshot("extras-dark-lower");
  std::string first = app().js("return document.querySelector('figure.ivrel-diagram img').src;");
  click("☀️");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
  EXPECT_EQ(look("article.doc .hljs-keyword", "color"), "rgb(162, 59, 138)");
  EXPECT_EQ(look("article.doc .markdown-alert-note .markdown-alert-title", "color"),
            "rgb(11, 99, 197)");
  // The diagrams are drawn again in the light theme.
  ASSERT_TRUE(app().wait_for(
      "document.querySelector('figure.ivrel-diagram img')?.src !== " + json(first).dump(), 20));
  app().js("document.querySelector('.pane').scrollTop = 0;");
  app().screenshot("extras-light");
  app().js("document.querySelector('.pane').scrollTop = 700;");
  app().pump_for(0.3);
  app().screenshot("extras-light-lower");
  click("🌙");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'dark'"));
}

TEST_F(extras, view_menu_switches_to_the_standard_rendering_and_back_remembered) {
  activate_menu("extended-markdown");
  ASSERT_TRUE(wait_status("Extended Markdown off — standard rendering."));
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc .markdown-alert') === null && "
                     "document.querySelector('article.doc').textContent.includes('[!NOTE]')"));
  auto standard = app().js(R"js(
    const a = document.querySelector("article.doc");
    return { hljs: a.querySelectorAll("[class*=hljs]").length, math: a.querySelectorAll("math").length,
             emoji: a.textContent.includes(":tada:"), extended: a.hasAttribute("data-extended"),
             stored: localStorage.getItem("ivrel:extendedMarkdown") };)js");
  EXPECT_EQ(standard["hljs"], 0);
  EXPECT_EQ(standard["math"], 0);
  EXPECT_EQ(standard["emoji"], true);
  EXPECT_EQ(standard["extended"], false);
  EXPECT_EQ(standard["stored"], "off");
  activate_menu("extended-markdown");
  ASSERT_TRUE(wait_status("Extended Markdown on."));
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc .hljs-keyword') !== null", 20));
  EXPECT_EQ(app().js("return localStorage.getItem('ivrel:extendedMarkdown');"), "on");
}

TEST_F(extras, export_carries_the_extras_and_their_colours) {
  std::string out = dir_->path() + "/extras.html";
  app().dialogs().answer(out);
  click("Generate HTML");
  ASSERT_TRUE(wait_status("HTML written — " + out));
  WebKitWebView* view = app().open_second_view("file://" + out);
  auto look = app().js_in(view, R"js(
    const q = (s) => document.querySelector(s);
    return { keyword: getComputedStyle(q(".hljs-keyword")).color,
             alert: getComputedStyle(q(".markdown-alert-note .markdown-alert-title")).color,
             math: !!q("math msup"), footnotes: !!q("section.footnotes li#footnote-src"),
             scripts: document.scripts.length,
             diagrams: [...document.querySelectorAll("figure.ivrel-diagram img")].filter(
                 (i) => i.src.startsWith("data:image/svg+xml")).length,
             dark: matchMedia("(prefers-color-scheme: dark)").matches };)js");
  // The view's palette, in the mode the reader of the file prefers.
  bool dark = look["dark"].get<bool>();
  EXPECT_EQ(look["keyword"], dark ? "rgb(208, 142, 192)" : "rgb(162, 59, 138)");
  EXPECT_EQ(look["alert"], dark ? "rgb(77, 148, 232)" : "rgb(11, 99, 197)");
  EXPECT_EQ(look["math"], true);
  EXPECT_EQ(look["footnotes"], true);
  EXPECT_EQ(look["scripts"], 0);
  EXPECT_EQ(look["diagrams"], 2);  // as the page drew them; the failed one stays source
  gtk_window_destroy(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view))));
}

}  // namespace
}  // namespace ivrel::testing
