// Elements that would hold the page's thread for seconds, in the real window:
// an SVG whose entities expand to gigabytes, a formula or a diagram too large
// to lay out, thousands of highlighted code blocks. Each is bounded by a rule
// (refused, shown as source, highlighting stopped at its budget), which is
// what these tests check, and the page answers meanwhile; how long the page
// was held is printed for the log and measured in bench/window_bench.cpp.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

// "lol" under nine levels of entities of ten references each: 3 GB expanded.
std::string entity_bomb() {
  std::string svg = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a \"lol\">\n";
  for (char c = 'b'; c <= 'j'; ++c) {
    svg += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) svg += std::string("&") + static_cast<char>(c - 1) + ";";
    svg += "\">\n";
  }
  return svg + "]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"90\" height=\"20\">" +
         "<text y=\"15\">&j;</text></svg>\n";
}

std::string base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

// Opens `path`, waits until `settled` (a JavaScript expression) holds, and
// answers what `report` (a function body) gives as "shown", and how often the
// page answered while content went in as "busyBeats"; the longest gap of the
// page's thread meanwhile is printed for the log.
json open_until(const std::string& path, const std::string& settled, const std::string& report) {
  reset_window();
  start_gap_ticker();
  open_through_dialog(path);
  EXPECT_TRUE(app().wait_for(settled, 180)) << path << " " << status().dump();
  auto r = app().js(report);
  auto gaps = app().js("clearInterval(window.__ticker); return window.__gaps;");
  std::printf("%s: longest gap of the page's thread %.0f ms\n", path.c_str(),
              gaps["max"].get<double>());
  // The page still answers a call, and the status names the document.
  EXPECT_EQ(status(), status_is(path, "info"));
  return {{"shown", r}, {"busyBeats", gaps["busyBeats"]}};
}

TEST(heavy_elements, an_svg_that_declares_entities_is_refused_however_it_comes) {
  scratch dir;
  const std::string bomb = entity_bomb();
  dir.file("bomb.svg", bomb);
  dir.file("fine.svg",
           "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
           "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\"/>\n");
  auto path = dir.file("images.md", "![local](bomb.svg) ![inline](data:image/svg+xml;base64," +
                                        base64(bomb) + ") ![fine](fine.svg)\n");
  auto r = open_until(path, R"((() => {
      const imgs = [...document.querySelectorAll("article.doc img")];
      return imgs.length === 3 && imgs[0].hasAttribute("data-placeholder") &&
             imgs[2].complete && imgs[2].naturalWidth > 0;
    })())",
                      R"(
      return [...document.querySelectorAll("article.doc img")].map((i) => ({
        alt: i.alt, placeholder: i.getAttribute("data-placeholder"), title: i.title,
        loaded: i.complete && i.naturalWidth > 0 }));)")["shown"];
  const std::string refused =
      "Not shown: this SVG declares entities, which could expand without end.";
  EXPECT_EQ(r[0],
            (json{{"alt", "local"}, {"placeholder", "missing"}, {"title", ""}, {"loaded", false}}));
  EXPECT_EQ(
      r[1],
      (json{{"alt", "inline"}, {"placeholder", "refused"}, {"title", refused}, {"loaded", false}}));
  EXPECT_EQ(r[2],
            (json{{"alt", "fine"}, {"placeholder", nullptr}, {"title", ""}, {"loaded", true}}));

  // An export leaves it out the same way, and embeds the one that shows.
  std::string out = dir.path() + "/images.html";
  app().dialogs().answer(out);
  click("Generate HTML");
  ASSERT_TRUE(wait_status("HTML written — " + out));
  auto written = dir.read("images.html");
  EXPECT_EQ(written.find(base64(bomb).substr(0, 64)), std::string::npos);
  EXPECT_EQ(written.find("ENTITY"), std::string::npos);
  EXPECT_NE(written.find("<img alt=\"inline\" title=\"" + refused + "\">"), std::string::npos)
      << written;
  EXPECT_NE(written.find("<img src=\"bomb.svg\" alt=\"local\">"), std::string::npos);
  EXPECT_NE(written.find("<img src=\"data:image/svg+xml;base64,"), std::string::npos);
}

TEST(heavy_elements, a_formula_too_large_shows_as_its_source_beside_typeset_ones) {
  scratch dir;
  const std::string letters(100'000, 'x');
  auto path = dir.file("formula.md", "Small: $a^2$.\n\n$$\n" + letters + "\n$$\n");
  auto r = open_until(path, "document.querySelector('article.doc .katex-error') !== null", R"(
      const error = document.querySelector("article.doc .katex-error");
      return { title: error.title, source: error.textContent.length,
               typeset: document.querySelectorAll("article.doc math").length };)")["shown"];
  EXPECT_EQ(r["title"], "Formula not typeset: longer than 4000 characters.");
  EXPECT_EQ(r["source"], letters.size());
  EXPECT_EQ(r["typeset"], 1);
}

// A flowchart of `edges` edges between 100 nodes, as a fence.
std::string flowchart(int edges) {
  std::string md = "```mermaid\ngraph TD\n";
  for (int i = 0; i < edges; ++i)
    md += "  N" + std::to_string(i % 100) + " --> N" + std::to_string((i * 37 + 11) % 100) + "\n";
  return md + "```\n";
}

// Past mermaid's own bound on links the diagram shows as its source; within
// it, even near it, the diagram view draws it off the page. A long document is
// laid out near the reader: the diagrams below the long source are drawn as
// the reader comes to them.
TEST(heavy_elements, a_diagram_too_large_shows_as_its_source_and_smaller_ones_draw) {
  scratch dir;
  auto path = dir.file("diagrams.md", flowchart(600) + "\n" + flowchart(490) +
                                          "\n```mermaid\ngraph LR; A-->B\n```\n");
  auto r =
      open_until(path, "document.querySelector('article.doc figure.ivrel-diagram > figcaption')",
                 R"(
      const large = document.querySelector("article.doc figure.ivrel-diagram");
      return { why: large.querySelector("figcaption")?.textContent,
               source: large.querySelector("pre > code")?.textContent.split("\n").length };)")
          ["shown"];
  EXPECT_EQ(r["why"], "Diagram not drawn: too large to draw here (600 links; at most 500)");
  EXPECT_EQ(r["source"], 601);  // "graph TD" and the 600 edges
  // At the end of the document, the two below it are drawn.
  EXPECT_TRUE(app().wait_for(R"((() => {
      const pane = document.querySelector("main.pane");
      pane.scrollTop = pane.scrollHeight;
      const figures = [...document.querySelectorAll("article.doc figure.ivrel-diagram")];
      const [near, small] = figures.slice(-2);
      return figures.length >= 2 &&
             figures.every((f) => !f.querySelector("figcaption")?.textContent.includes("490")) &&
             near.querySelector(":scope > img") !== null &&
             small.querySelector(":scope > img") !== null &&
             !document.querySelector("article.doc pre.mermaid");
    })())",
                             180));
}

// What the bounded elements look like, in the dark and the light chrome
// (screenshots): a refused image's placeholder, a formula and a diagram
// shown as source with the reason.
TEST(heavy_elements, bounded_elements_in_dark_and_light_chrome) {
  scratch dir;
  auto path = dir.file("bounded.md", "# Bounded\n\nAn image: ![chart](data:image/svg+xml;base64," +
                                         base64(entity_bomb()) + ")\n\nA formula: $" +
                                         std::string(4'001, 'x') + "$\n\n" + flowchart(501));
  reset_window();
  open_through_dialog(path);
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc figcaption') && "
                     "document.querySelector('article.doc .katex-error') && "
                     "document.querySelector('article.doc img[data-placeholder=refused]')",
                     60));
  auto shots = [](const std::string& mode) {
    app().js("document.querySelector('.pane').scrollTop = 0;");
    app().screenshot("heavy-elements-bounded-" + mode);
    app().js("document.querySelector('article.doc figcaption').scrollIntoView({ block: 'end' });");
    app().screenshot("heavy-elements-diagram-source-" + mode);
  };
  shots("dark");
  click("☀️");
  ASSERT_TRUE(app().wait_for("document.documentElement.getAttribute('data-theme') === 'light'"));
  shots("light");
  click("🌙");
  EXPECT_TRUE(app().wait_for("document.documentElement.getAttribute('data-theme') === 'dark'"));
}

// The highlighting budget: a block costs its text plus 256, a document 1 MiB
// in all; the first block past it and every later one stay plain.
// Thousands of code blocks: those the reader comes to are coloured as they come
// into sight (the first screens' with the document itself), the rest left to
// come; how far the highlighting of one document goes in all is its budget's
// to say (render/codeColours.test.ts).
TEST(heavy_elements, highlighting_of_many_blocks_colours_what_comes_into_sight) {
  scratch dir;
  constexpr int blocks = 20'000;
  std::string md;
  for (int i = 0; i < blocks; ++i)
    md += "```js\nlet a" + std::to_string(i) + " = f(1, 'x'); // c\n```\n\n";
  auto path = dir.file("code.md", md);
  const std::string report = R"(
      const codes = [...document.querySelectorAll("article.doc pre > code")];
      return { laidOut: codes.length,
               wraps: document.querySelector("article.doc").hasAttribute("data-wrap-blocks"),
               firstColoured: codes[0]?.querySelector(".hljs-keyword") !== null,
               plain: codes.filter((c) => !c.querySelector(".hljs-keyword")).length };)";
  auto r = open_until(
      path, "document.querySelector('article.doc pre > code .hljs-keyword') !== null", report);
  const json& shown = r["shown"];
  // Only what is near the reader is laid out, and all of that is in colour.
  EXPECT_GT(shown["laidOut"].get<int>(), 0);
  EXPECT_LT(shown["laidOut"].get<int>(), blocks);
  EXPECT_EQ(shown["wraps"], true);
  EXPECT_EQ(shown["firstColoured"], true);
  EXPECT_EQ(shown["plain"], 0);
  // The last block, far below, is coloured once the reader scrolls to it.
  ASSERT_TRUE(app().wait_for(R"((() => {
      const pane = document.querySelector("main.pane");
      pane.scrollTop = pane.scrollHeight;
      const last = [...document.querySelectorAll("article.doc pre > code")].at(-1);
      return last?.textContent === "let a19999 = f(1, 'x'); // c\n" &&
             last.querySelector(".hljs-keyword") !== null;
    })())",
                             60));
}

}  // namespace
}  // namespace ivrel::testing
