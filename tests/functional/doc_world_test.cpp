// A docs folder as a reader meets it in the real window: local images through
// the image space (and the files that must never come through it), blocked
// web images, heading anchors, links between documents with Back and
// Forward, and an export that carries its images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "image_server.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

// A real 2 × 3 PNG.
const std::string& k_png = test::tiny_png();
const std::string k_svg =
    R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="8" height="5">)"
    R"(<script>document.title="ran"</script><rect width="8" height="5"/></svg>)";
const std::string k_secret = "the secret text of a file that is no image\n";

std::string filler(const std::string& word) {
  std::string out;
  for (int i = 0; i < 60; ++i) out += word + " line " + std::to_string(i) + "\n\n";
  return out;
}

// proj/README.md with its images and links; shared/up.png beside proj.
struct docs_folder {
  scratch dir;
  std::string readme;
  std::string guide;

  docs_folder() {
    dir.file("proj/img/logo.png", k_png);
    dir.file("proj/img/mark.svg", k_svg);
    dir.file("shared/up.png", k_png);
    dir.file("proj/img/notes.png", k_secret);
    dir.fifo("proj/img/pipe.png");
    dir.link("../../secret.txt", "proj/img/link.png");
    dir.file("secret.txt", k_secret);
    guide = dir.file("proj/sub/guide.md",
                     "# Guide\n\n" + filler("intro") + "## Second\n\n" + filler("there"));
    readme = dir.file("proj/README.md",
                      "# Project\n\n"
                      "![logo](img/logo.png) ![mark](img/mark.svg) ![up](../shared/up.png)\n"
                      "![gone](img/missing.png) ![badge](https://ci.example.invalid/badge.svg)\n"
                      "![planted](../../../../../../../../etc/passwd) ![text](img/notes.png)\n"
                      "![fifo](img/pipe.png) ![linked](img/link.png)\n\n"
                      "[usage](#usage) [again](#faq-1) [cpp](#what-is-c) "
                      "[prefixed](#user-content-faq) [guide](sub/guide.md#second) "
                      "[nothing](sub/none.md)\n\n" +
                          filler("top") + "## Usage\n\n" + filler("usage") + "## FAQ\n\n" +
                          filler("faq") + "## FAQ\n\n" + filler("again") + "## What is C++?\n\n" +
                          filler("cpp"));
  }
};

// Each image's alt text with its natural width, or its placeholder kind.
const char* const k_images = R"(
  return Object.fromEntries([...document.querySelectorAll("article.doc img")].map((i) => [
    i.alt, i.getAttribute("data-placeholder") ?? (i.complete ? i.naturalWidth : "loading"),
  ]));)";

// Where the heading `id` sits below the pane's top edge, and whether it has focus.
std::string heading_place(const std::string& id) {
  return R"(
    const h = document.getElementById()" +
         json(id).dump() + R"();
    const pane = document.querySelector("main.pane");
    return { offset: Math.round(h.getBoundingClientRect().top - pane.getBoundingClientRect().top),
             focused: document.activeElement === h };)";
}

// Waits until the README's nine images are each shown or a placeholder, so
// that nothing above a heading changes height any more.
bool images_settled() {
  return app().wait_for(
      "document.querySelectorAll('article.doc img').length === 9 && "
      "[...document.querySelectorAll('article.doc img')].every((i) => "
      "i.hasAttribute('data-placeholder') || (i.complete && i.naturalWidth > 0))");
}

void click_link(const std::string& text) {
  app().js(R"([...document.querySelectorAll("article.doc a")]
                 .find((a) => a.textContent === args.text).click();)",
           {{"text", text}});
}

TEST(doc_world, shows_local_images_and_keeps_every_other_file_out) {
  reset_window();
  docs_folder f;
  open_through_dialog(f.readme);
  ASSERT_TRUE(images_settled()) << app().js(k_images).dump();
  EXPECT_EQ(app().js(k_images), json({{"logo", 2},
                                      {"mark", 8},
                                      {"up", 2},
                                      {"gone", "missing"},
                                      {"badge", "remote"},
                                      {"planted", "missing"},
                                      {"text", "missing"},
                                      {"fifo", "missing"},
                                      {"linked", "missing"}}));
  // The SVG ran nothing, and the bar offers the web image.
  EXPECT_NE(app().js("return document.title;"), "ran");
  EXPECT_EQ(app().js("return document.querySelector('.remote-bar')?.textContent;"),
            "Remote images blocked — Load");
  EXPECT_EQ(app().js("return performance.getEntriesByType('resource')"
                     ".filter((e) => e.name.includes('ci.example')).length;"),
            0);

  // Asked for directly, the image space answers images only, as images that run nothing.
  json answers =
      app().js(R"(
    const ask = async (path) => {
      try {
        const r = await fetch(path);
        return r.ok ? [r.status, r.headers.get("content-type"),
                       r.headers.get("content-security-policy"), (await r.arrayBuffer()).byteLength]
                    : [r.status];
      } catch { return ["refused"]; }
    };
    const out = {};
    for (const [k, p] of Object.entries(args.paths)) out[k] = await ask(p);
    return out;)",
               {{"paths",
                 {{"logo", "/.image/file" + f.dir.at("proj/img/logo.png")},
                  {"svg", "/.image/file" + f.dir.at("proj/img/mark.svg")},
                  {"text", "/.image/file" + f.dir.at("proj/img/notes.png")},
                  {"passwd", "/.image/file/etc/passwd"},
                  {"escaped", "/.image/file/%65tc/passwd"},
                  {"folder", "/.image/file" + f.dir.at("proj/img")},
                  {"relative", "/.image/fileetc/passwd"},
                  {"fifo", "/.image/file" + f.dir.at("proj/img/pipe.png")},
                  {"web", "/.image/web/" + std::string("http%3A%2F%2F127.0.0.1%3A9%2Fx.png")}}}});
  const std::string policy = "default-src 'none'; style-src 'unsafe-inline'; sandbox";
  EXPECT_EQ(answers["logo"], json::array({200, "image/png", policy, 73})) << answers.dump();
  EXPECT_EQ(answers["svg"], json::array({200, "image/svg+xml", policy, k_svg.size()}));
  for (const char* refused : {"text", "passwd", "escaped", "folder", "relative", "fifo", "web"}) {
    EXPECT_NE(answers[refused][0], 200) << refused << " " << answers.dump();
    EXPECT_EQ(answers[refused].dump().find("secret"), std::string::npos);
  }
  app().screenshot("doc-world-images");
}

TEST(doc_world, anchors_put_the_heading_below_the_toolbar_and_focus_it) {
  reset_window();
  docs_folder f;
  open_through_dialog(f.readme);
  ASSERT_TRUE(images_settled());
  for (const auto& [link, id] :
       std::vector<std::pair<std::string, std::string>>{{"usage", "user-content-usage"},
                                                        {"again", "user-content-faq-1"},
                                                        {"cpp", "user-content-what-is-c"},
                                                        {"prefixed", "user-content-faq"}}) {
    click_link(link);
    json place = app().js(heading_place(id));
    EXPECT_LE(std::abs(place["offset"].get<int>()), 2) << link << " " << place.dump();
    EXPECT_EQ(place["focused"], true) << link;
  }
}

TEST(doc_world, links_open_documents_and_back_and_forward_restore_each_place) {
  reset_window();
  docs_folder f;
  open_through_dialog(f.readme);
  ASSERT_TRUE(images_settled());

  click_link("again");
  int readme_top = app().js("return document.querySelector('main.pane').scrollTop;").get<int>();
  EXPECT_GT(readme_top, 0);
  click_link("nothing");
  EXPECT_TRUE(wait_status("No such document — " + f.dir.at("proj/sub/none.md"))) << status().dump();

  click_link("guide");
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Guide'"));
  ASSERT_TRUE(app().wait_for("document.activeElement?.id === 'user-content-second'"));
  json place = app().js(heading_place("user-content-second"));
  EXPECT_LE(std::abs(place["offset"].get<int>()), 2) << place.dump();
  app().js("document.querySelector('main.pane').scrollTop -= 100;");
  int guide_top = app().js("return document.querySelector('main.pane').scrollTop;").get<int>();

  click_titled("Back (Alt+Left)");
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Project'"));
  ASSERT_TRUE(app().wait_for("document.querySelector('main.pane').scrollTop === " +
                             std::to_string(readme_top)))
      << app().js("return document.querySelector('main.pane').scrollTop;");
  // The fragment move before the link was an entry of its own.
  EXPECT_EQ(
      app().js("return document.querySelector('button[aria-label=\"Back (Alt+Left)\"]').disabled;"),
      false);

  // Alt+Right, as the keyboard sends it.
  app().js(R"(window.dispatchEvent(new KeyboardEvent("keydown",
               { key: "ArrowRight", altKey: true, bubbles: true }));)");
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Guide'"));
  EXPECT_TRUE(app().wait_for("document.querySelector('main.pane').scrollTop === " +
                             std::to_string(guide_top)));
  EXPECT_EQ(
      app().js(
          "return document.querySelector('button[aria-label=\"Forward (Alt+Right)\"]').disabled;"),
      true);

  // The mouse's back button, as a real press through the X server.
  ASSERT_TRUE(real_click(".brand", 8));
  EXPECT_TRUE(
      app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Project'"));
}

TEST(doc_world, export_carries_its_images_and_opens_with_nothing_else) {
  reset_window();
  docs_folder f;
  open_through_dialog(f.readme);
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc img') !== null"));
  auto out = f.dir.dir("out") + "/readme.html";
  app().dialogs().answer(out);
  click("Generate HTML");
  ASSERT_TRUE(wait_status("HTML written — " + out)) << status().dump();
  std::string html = f.dir.read("out/readme.html");
  EXPECT_NE(html.find("href=\"../proj/sub/guide.md#second\""), std::string::npos);
  EXPECT_NE(html.find("href=\"#faq-1\""), std::string::npos);
  EXPECT_EQ(html.find(k_secret.substr(0, 10)), std::string::npos);

  WebKitWebView* view = app().open_second_view("file://" + out);
  json shown = app().js_in(view, R"(
    const imgs = [...document.images];
    await Promise.all(imgs.map((i) => i.decode().catch(() => {})));
    return Object.fromEntries(imgs.map((i) => [i.alt, i.naturalWidth]));)");
  EXPECT_EQ(shown["logo"], 2) << shown.dump();
  EXPECT_EQ(shown["mark"], 8);
  EXPECT_EQ(shown["up"], 2);
  EXPECT_EQ(shown["badge"], 0);
  EXPECT_EQ(shown["text"], 0);
}

TEST(doc_world, keeps_the_place_in_each_view_and_document_for_the_session) {
  reset_window();
  docs_folder f;
  open_through_dialog(f.readme);
  ASSERT_TRUE(images_settled());
  const std::string top = "return document.querySelector(args.sel).scrollTop;";
  const json pane = {{"sel", "main.pane"}};
  const json raw = {{"sel", "pre.raw"}};
  app().js("document.querySelector('main.pane').scrollTop = 700;");
  click("Raw");
  ASSERT_TRUE(app().wait_for("document.querySelector('pre.raw')?.textContent.length > 0"));
  EXPECT_EQ(app().js(top, raw), 0);
  app().js("document.querySelector('pre.raw').scrollTop = 300;");
  click("Rendered");
  ASSERT_TRUE(app().wait_for("document.querySelector('main.pane').scrollTop === 700"))
      << app().js(top, pane);
  click("Raw");
  ASSERT_TRUE(app().wait_for("document.querySelector('pre.raw')?.scrollTop === 300"))
      << app().js(top, raw);
  click("Rendered");

  // Another document, then this one opened again: where it was left.
  open_through_dialog(f.guide);
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Guide'"));
  EXPECT_EQ(app().js(top, pane), 0);
  open_through_dialog(f.readme);
  ASSERT_TRUE(app().wait_for("document.querySelector('main.pane').scrollTop === 700"))
      << app().js(top, pane);
}

}  // namespace
}  // namespace ivrel::testing
