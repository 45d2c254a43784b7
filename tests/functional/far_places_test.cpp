// A long document in the real window is laid out only near the reader, yet
// every place of it can be reached: find counts every match and scrolls to one
// far off, a link leads into a part not laid out, the outline marks the
// heading at the top wherever the reader scrolls, Ctrl+A and copy carry the
// whole text, an export writes all of it, and a 50 MB text scrolls to its end.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

constexpr int k_sections = 2'000;
constexpr int k_every = 100;               // a section in so many holds the word searched for
constexpr int k_target = k_sections - 10;  // far off, yet with a screen of text below it

// About 1 MB: a link to the last section, then numbered sections of
// paragraphs; every k_every-th section (the last among them) says "zebra".
std::string long_md() {
  std::string md = "# Far places\n\n[To the end](#section-" + std::to_string(k_target) + ")\n\n";
  for (int i = 0; i < k_sections; ++i) {
    md += "## Section " + std::to_string(i) + "\n\n";
    for (int p = 0; p < 3; ++p)
      md += "Plain words of paragraph " + std::to_string(p) + " in section " + std::to_string(i) +
            ", long enough to wrap over a line or two of the pane at its width here.\n\n";
    if (i % k_every == k_every - 1) md += "A zebra in section " + std::to_string(i) + ".\n\n";
  }
  md += "Last words of all.\n";
  return md;
}

void press(const std::string& key, bool shift = false, bool ctrl = false) {
  app().js(R"((document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", {
      key: args.key, shiftKey: args.shift, ctrlKey: args.ctrl, bubbles: true, cancelable: true }));)",
           {{"key", key}, {"shift", shift}, {"ctrl", ctrl}});
}

// How many of the article's runs of blocks are laid out, of how many.
json runs() {
  return app().js(R"(
    const all = [...document.querySelectorAll("article.doc > .doc-chunk")];
    return { all: all.length, laidOut: all.filter((c) => c.firstChild !== null).length };)");
}

// Whether the element `id` names is laid out and near the pane's top.
std::string at_top(const std::string& id) {
  return "(() => { const h = document.getElementById(" + json(id).dump() +
         "); const pane = document.querySelector('main.pane');"
         " return h !== null && Math.abs(h.getBoundingClientRect().top -"
         " pane.getBoundingClientRect().top) < 60; })()";
}

class far_places : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new scratch;
    path_ = dir_->file("far.md", long_md());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    reset_window();
    open_through_dialog(path_);
    ASSERT_TRUE(app().wait_for("document.querySelector('.status .counts') !== null", 60));
    // From its top (a document opened again comes back to where the reader was).
    app().js("document.querySelector('main.pane').scrollTop = 0;");
    ASSERT_TRUE(app().wait_for(
        "document.querySelector('article.doc h1')?.textContent === 'Far places'", 60));
    // Only the beginning is laid out.
    auto r = runs();
    ASSERT_GT(r["all"].get<int>(), 10) << r;
    ASSERT_LT(r["laidOut"].get<int>(), r["all"].get<int>() / 2) << r;
  }
  static scratch* dir_;
  static std::string path_;
};

scratch* far_places::dir_ = nullptr;
std::string far_places::path_;

TEST_F(far_places, find_counts_every_match_and_scrolls_to_one_far_off) {
  press("f", false, true);
  ASSERT_TRUE(app().wait_for("document.querySelector('.find-field') !== null"));
  app().js(R"(
    const f = document.querySelector(".find-field");
    f.value = "zebra";
    f.dispatchEvent(new Event("input", { bubbles: true }));)");
  const std::string all = std::to_string(k_sections / k_every);
  ASSERT_TRUE(
      app().wait_for("document.querySelector('.find-count')?.textContent === '1 of " + all + "'"))
      << app().js("return document.querySelector('.find-count')?.textContent;");
  // Back from the first: the last match, in the last part, comes into sight marked.
  press("Enter", true, false);
  ASSERT_TRUE(app().wait_for("document.querySelector('.find-count')?.textContent === '" + all +
                             " of " + all + "'"));
  ASSERT_TRUE(app().wait_for(R"((() => {
      const current = CSS.highlights.get("find-current");
      if (!current || current.size !== 1) return false;
      const [r] = [...current];
      const range = document.createRange();
      range.setStart(r.startContainer, r.startOffset);
      range.setEnd(r.endContainer, r.endOffset);
      const box = range.getBoundingClientRect();
      const pane = document.querySelector("main.pane").getBoundingClientRect();
      return range.toString() === "zebra" && box.top >= pane.top && box.bottom <= pane.bottom &&
        r.startContainer.textContent.includes("section 1999");
    })())"));
  press("Escape");
}

TEST_F(far_places, a_link_leads_into_a_part_not_laid_out_and_the_outline_follows) {
  const std::string last = "user-content-section-" + std::to_string(k_target);
  ASSERT_EQ(app().js("return document.getElementById(args.id);", {{"id", last}}), nullptr);
  app().js(R"([...document.querySelectorAll("article.doc a")]
      .find((a) => a.textContent === "To the end").click();)");
  ASSERT_TRUE(app().wait_for(at_top(last))) << runs();
  if (app().js("return document.querySelector('nav.outline') === null;").get<bool>())
    press("O", true, true);
  const std::string current =
      "[...document.querySelectorAll('nav.outline .outline-item')].find((a) => "
      "a.getAttribute('aria-current') === 'location')?.textContent";
  ASSERT_TRUE(app().wait_for(current + " === 'Section " + std::to_string(k_target) + "'"));
  // Scrolled by hand to the middle, then near it: the heading at the top is the one marked.
  for (double share : {0.5, 0.37}) {
    app().js("const p = document.querySelector('main.pane'); p.scrollTop = p.scrollHeight * " +
             std::to_string(share) + ";");
    ASSERT_TRUE(app().wait_for(R"((() => {
        const pane = document.querySelector("main.pane").getBoundingClientRect();
        const above = [...document.querySelectorAll("article.doc h2")]
          .filter((h) => h.getBoundingClientRect().top <= pane.top + 1);
        const marked = [...document.querySelectorAll("nav.outline .outline-item")]
          .find((a) => a.getAttribute("aria-current") === "location");
        return above.length > 0 && marked?.textContent === above.at(-1).textContent;
      })())"))
        << share;
  }
  // Back to where the link was.
  app().js("document.querySelector('main.pane').scrollTop = 0;");
  ASSERT_TRUE(app().wait_for(current + " === 'Far places'"));
}

TEST_F(far_places, select_all_and_copy_carry_the_whole_text) {
  auto copied = copy_all("article.doc h1");
  ASSERT_TRUE(copied.has_value());
  const std::string& text = *copied;
  EXPECT_TRUE(text.starts_with("Far places\n")) << text.substr(0, 80);
  const auto end = text.find_last_not_of('\n');
  ASSERT_NE(end, std::string::npos);
  EXPECT_TRUE(text.substr(0, end + 1).ends_with("\n\nLast words of all.")) << text.substr(end - 80);
  auto count = [&](const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\nSection "), k_sections);
  EXPECT_EQ(count("A zebra in section "), k_sections / k_every);
  EXPECT_NE(text.find("\nSection 1234\n\nPlain words of paragraph 0 in section 1234,"),
            std::string::npos);
}

TEST_F(far_places, an_export_writes_every_part) {
  const std::string out = dir_->path() + "/far.html";
  app().dialogs().answer(out);
  click("Generate HTML");
  ASSERT_TRUE(wait_status("HTML written — " + out, 60)) << status().dump();
  const std::string html = dir_->read("far.html");
  int headings = 0;
  for (auto at = html.find("<h2 id=\"section-"); at != std::string::npos;
       at = html.find("<h2 id=\"section-", at + 1))
    ++headings;
  EXPECT_EQ(headings, k_sections);
  EXPECT_NE(html.find("<p>Last words of all.</p>"), std::string::npos);
  // Nothing of the view's own layout goes with it.
  EXPECT_EQ(html.find("doc-chunk"), std::string::npos);
}

TEST(long_text, a_50_mb_text_scrolls_to_its_last_line) {
  reset_window();
  scratch dir;
  std::string text;
  text.reserve(50 * 1024 * 1024 + 100);
  for (int i = 0; text.size() < 50u * 1024 * 1024; ++i)
    text += "2027-01-04 12:00:00 INFO line " + std::to_string(i) +
            " of the log, the service answered a request in good time\n";
  text += "the very last line\n";
  const auto path = dir.file("big.log.txt", text);
  text.clear();
  text.shrink_to_fit();
  open_through_dialog(path);
  ASSERT_TRUE(
      app().wait_for("document.querySelector('pre.raw')?.textContent.startsWith("
                     "'2027-01-04 12:00:00 INFO line 0 ')",
                     120));
  // Scrolled to the end as a reader drags the bar there: the last line shows.
  ASSERT_TRUE(app().wait_for(R"((() => {
      // A text shows as it stands, in a view that scrolls itself.
      const pre = document.querySelector("pre.raw");
      const pane = pre;
      pane.scrollTop = pane.scrollHeight;
      const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
      let last = null;
      for (let n = walker.nextNode(); n; n = walker.nextNode()) last = n;
      if (!last || !last.textContent.endsWith("the very last line\n")) return false;
      const range = document.createRange();
      range.setStart(last, last.textContent.length - 19);
      range.setEnd(last, last.textContent.length - 1);
      const box = range.getBoundingClientRect();
      const sight = pane.getBoundingClientRect();
      return box.height > 0 && box.top >= sight.top && box.bottom <= sight.bottom;
    })())",
                             60));
  reset_window();
}

}  // namespace
}  // namespace ivrel::testing
