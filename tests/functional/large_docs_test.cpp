// Large documents in the real window: each opens, ends with what is in sight
// all in (or shown as plain text with the warning), what goes in by slices
// with the page answering in between; long lines go in by pieces that wrap
// and copy as the one line; the pane's progress bar in dark and light chrome;
// a long document's first paint is its last.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

const char* const k_too_large =
    "Too large to lay out — parts of this document are shown as plain text.";

// Words on one line, no line feed, `size` bytes.
std::string one_line(std::size_t size) {
  static const std::string words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do ";
  std::string text;
  text.reserve(size + words.size());
  while (text.size() < size) text += words;
  text.resize(size);
  return text;
}

std::string table_md(int rows, int cols) {
  std::string md;
  auto line = [&](const std::function<std::string(int)>& cell) {
    for (int c = 0; c < cols; ++c) md += "| " + cell(c) + " ";
    md += "|\n";
  };
  line([](int c) { return "h" + std::to_string(c); });
  line([](int) { return std::string("---"); });
  for (int r = 0; r < rows; ++r)
    line([r](int c) { return "r" + std::to_string(r) + "c" + std::to_string(c); });
  return md;
}

struct large_case {
  const char* name;
  const char* file;
  std::function<std::string()> make;
  // Waited for, then checked: what is in sight is all in (JavaScript, with `args.size`).
  const char* done;
  bool shown_as_text;
  // It goes in by slices, the pane's bar showing how far.
  bool by_slices;
};

// Opens `path` from the empty window and follows it in: answers the content
// check, the status, the longest gap of the page's thread (for the log), how
// often the page answered while the content went in, and what the pane's
// progress bar showed meanwhile.
json open_and_follow(const std::string& path, std::size_t size, const std::string& done,
                     double timeout_s) {
  reset_window();
  app().js(R"(
    const bar = document.querySelector(".pane-progress");
    window.__bar = { on: false, highest: 0 };
    window.__barWatch?.disconnect();
    window.__barWatch = new MutationObserver(() => {
      if (bar.hasAttribute("data-on")) window.__bar.on = true;
      const now = Number(bar.getAttribute("aria-valuenow") ?? 0);
      window.__bar.highest = Math.max(window.__bar.highest, now);
    });
    window.__barWatch.observe(bar, { attributes: true });
    // The long holds of the thread, for the log: [ms since the click, gap].
    window.__holds = { t0: performance.now(), last: performance.now(), list: [] };
    clearInterval(window.__holdTicker);
    window.__holdTicker = setInterval(() => {
      const now = performance.now(), h = window.__holds;
      if (now - h.last > 250) h.list.push([Math.round(h.last - h.t0), Math.round(now - h.last)]);
      h.last = now;
    }, 20);)");
  start_gap_ticker();
  app().dialogs().answer(path);
  click("Open file…");
  const std::string in = "(() => { const args = { size: " + std::to_string(size) + " }; return (" +
                         done + ") && !document.querySelector('[aria-busy]'); })()";
  bool finished = app().wait_for(in, timeout_s);
  return app().js(R"(
    clearInterval(window.__ticker);
    clearInterval(window.__holdTicker);
    window.__barWatch.disconnect();
    const bar = document.querySelector(".pane-progress");
    return { finished: args.finished, maxGap: window.__gaps.max, busyBeats: window.__gaps.busyBeats,
             bar: window.__bar,
             holds: window.__holds.list, took: Math.round(performance.now() - window.__holds.t0),
             barAtEnd: bar.hasAttribute("data-on"),
             status: [document.querySelector(".status-text").textContent,
                      document.querySelector("footer.status").getAttribute("data-tone")] };)",
                  {{"finished", finished}});
}

TEST(large_documents, open_complete_and_keep_the_page_answering) {
  const large_case cases[] = {
      // Pieces of the line, laid out where the reader is.
      {"1 MB on one line, plain text", "one-line.txt", [] { return one_line(1'000'000); },
       "document.querySelectorAll('pre.raw > .text-chunk').length > 10 && "
       "document.querySelector('pre.raw > .text-chunk').textContent.length > 0",
       false, false},
      // One block, laid out whole a batch of rows at a time.
      {"10k-row table", "rows.md", [] { return table_md(10'000, 4); },
       "document.querySelectorAll('article.doc table tr').length === 10001", false, true},
      {"20,000-column table", "columns.md", [] { return table_md(1, 20'000); },
       "document.querySelector('article.doc pre.ivrel-plain')?.textContent.startsWith('| h0 | "
       "h1 | h2 |') && document.querySelector('article.doc pre.ivrel-plain').textContent.split('"
       "\\n').length === 3",
       true, true},
      {"1 MB on one line, Markdown", "one-line.md", [] { return one_line(1'000'000); },
       "document.querySelector('article.doc pre.ivrel-plain')?.textContent.length === args.size",
       true, true},
  };
  scratch dir;
  for (const auto& c : cases) {
    const std::string text = c.make();
    const std::string path = dir.file(c.file, text);
    auto r = open_and_follow(path, text.size(), c.done, 180);
    std::printf(
        "%s: in after %d ms, longest gap %.0f ms, holds over 250 ms %s, bar seen %s up to %d%%\n",
        c.name, r["took"].get<int>(), r["maxGap"].get<double>(), r["holds"].dump().c_str(),
        r["bar"]["on"].get<bool>() ? "yes" : "no", r["bar"]["highest"].get<int>());
    EXPECT_TRUE(r["finished"].get<bool>()) << c.name << " " << r.dump();
    // What goes in by slices, the page answering between them (how long each
    // took is the bench's to say); the rest at once.
    if (c.by_slices) {
      EXPECT_GT(r["busyBeats"].get<int>(), 0) << c.name;
    }
    EXPECT_EQ(r["status"],
              c.shown_as_text ? status_is(k_too_large, "warn") : status_is(path, "info"))
        << c.name;
    // By slices, with the bar showing how far; the bar is gone at the end.
    EXPECT_EQ(r["bar"]["highest"].get<int>() > 0, c.by_slices) << c.name;
    EXPECT_FALSE(r["barAtEnd"].get<bool>()) << c.name;
  }
  // An ordinary document after them renders as ever, with no bar.
  auto small = dir.file("small.md", "# Fine\n\n| a | b |\n|---|---|\n| 1 | 2 |\n");
  open_through_dialog(small);
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc td:last-child')?.textContent === '2'"));
  EXPECT_EQ(status(), status_is(small, "info"));
  EXPECT_EQ(app().js("return document.querySelector('.pane-progress').hasAttribute('data-on');"),
            false);
}

// A line of 200,000 characters goes in as pieces that wrap as the one line:
// wherever two pieces meet (each brought into sight in turn), the row before
// the next piece is full (the next piece's first word would not fit on it);
// and it copies as exactly its text.
TEST(large_documents, long_line_pieces_wrap_and_copy_as_one_line) {
  scratch dir;
  std::string text = one_line(200'000) + "\nlast line\n";
  auto path = dir.file("line.txt", text);
  reset_window();
  open_through_dialog(path);
  ASSERT_TRUE(app().wait_for("document.querySelector('pre.raw > .text-chunk')?.firstChild", 60));
  auto r = app().js(R"(
    const pre = document.querySelector("pre.raw");
    // A piece takes a new element each time it is laid out: looked up afresh.
    const pieces = pre.children;
    const frame = () => new Promise((go) => requestAnimationFrame(() => go()));
    const box = (node, at) => {
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + 1);
      return [...range.getClientRects()].findLast((b) => b.width > 0);
    };
    const inner = pre.getBoundingClientRect().right - parseFloat(getComputedStyle(pre).paddingRight);
    let seams = 0, full = 0;
    for (let i = 0; i + 1 < pieces.length; i++) {
      // The seam in the middle of the pane, both pieces laid out.
      pre.scrollTop += pieces[i + 1].getBoundingClientRect().top - pre.getBoundingClientRect().top - pre.clientHeight / 2;
      await frame();
      await frame();
      const [a, b] = [pieces[i], pieces[i + 1]];
      if (!a.hasAttribute("data-cont") || !a.firstChild || !b.firstChild) continue;
      seams++;
      const end = box(a.firstChild, a.firstChild.length - 1);
      const word = document.createRange();
      word.setStart(b.firstChild, 0);
      word.setEnd(b.firstChild, Math.max(1, b.firstChild.data.search(/\s|$/)));
      if (end && end.right + word.getBoundingClientRect().width > inner - 1) full++;
    }
    return { pieces: pieces.length, seams, full };)",
                    {}, 120);
  EXPECT_GT(r["seams"].get<int>(), 3) << r.dump();
  EXPECT_EQ(r["full"], r["seams"]) << "a row ends early where two pieces meet";
  const auto copied = copy_all("pre.raw");
  EXPECT_TRUE(copied == text) << (copied ? copied->size() : 0) << " of " << text.size()
                              << " characters copied";
}

// The bar while a part of a long document too large to lay out at once comes
// in, in both chromes (screenshots): it shows once the reader scrolls to it.
TEST(large_documents, progress_bar_in_dark_and_light_chrome) {
  scratch dir;
  // Screens of prose first, the table far below them.
  std::string prose;
  for (int i = 0; i < 1000; ++i) prose += "Paragraph " + std::to_string(i) + " of the preface.\n\n";
  for (const char* mode : {"dark", "light"}) {
    // A document of its own each time: one opened again opens where the reader left it.
    auto path = dir.file(std::string("rows-") + mode + ".md", prose + table_md(6'000, 4));
    reset_window();
    if (std::string(mode) == "light") click("☀️");
    open_through_dialog(path);
    ASSERT_TRUE(app().wait_for("document.querySelector('article.doc p') !== null", 20)) << mode;
    // Nothing of the table is laid out while the reader is far above it.
    EXPECT_EQ(app().js("return document.querySelector('article.doc table') === null;"), true);
    ASSERT_TRUE(app().wait_for(R"((() => {
      const pane = document.querySelector("main.pane");
      pane.scrollTop = pane.scrollHeight;
      const bar = document.querySelector(".pane-progress[data-on]");
      return bar && Number(bar.getAttribute("aria-valuenow")) >= 5 &&
             getComputedStyle(bar).opacity === "1";
    })())",
                               60))
        << mode;
    app().screenshot(std::string("large-doc-progress-") + mode);
    ASSERT_TRUE(app().wait_for("document.querySelectorAll('article.doc tr').length === 6001", 120))
        << mode;
    EXPECT_EQ(app().js("return document.querySelector('.pane-progress').hasAttribute('data-on');"),
              false);
    if (std::string(mode) == "light") click("🌙");
  }
}

// A long document's first paint is its last: the page shows nothing of it,
// then all of it at once — its beginning's code in colour, the status line's
// counts with it — without a frame of anything else in between.
TEST(large_documents, a_long_documents_first_paint_is_its_last) {
  scratch dir;
  std::string md = "# Long document\n\n```js\nconst first = 1;\n```\n\n";
  for (int i = 0; md.size() < 1'000'000; ++i) {
    md += "## Part " + std::to_string(i) + "\n\n";
    for (int p = 0; p < 4; ++p) md += "Words of a paragraph in part " + std::to_string(i) + ". ";
    md += "\n\n| a | b |\n|---|---|\n| " + std::to_string(i) + " | x |\n\n";
  }
  md += "## The end\n\nLast words.\n";
  const auto path = dir.file("long.md", md);
  reset_window();
  // Before each frame, what it shows, once per change: "none" (no document)
  // or "shown", whether its first code block is in colour, the status line
  // shows counts, and how long the scroll bar's range is.
  app().js(R"(
    window.__frames = [];
    const look = () => {
      const h1 = document.querySelector("article.doc h1");
      const coloured = !!document.querySelector("article.doc pre code .hljs-keyword");
      const counts = document.querySelector(".status .counts")?.textContent ?? "";
      const height = document.querySelector("main.pane")?.scrollHeight ?? 0;
      const seen = !h1 ? "none" : `shown${coloured ? ", coloured" : ""}${counts ? ", counts" : ""}, ${height}`;
      if (window.__frames[window.__frames.length - 1] !== seen) window.__frames.push(seen);
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);)");
  app().dialogs().answer(path);
  click("Open file…");
  ASSERT_TRUE(app().wait_for("document.querySelector('.status .counts') !== null", 120));
  app().pump_for(1.0);
  auto frames = app().js("return window.__frames;");
  ASSERT_EQ(frames.size(), 2u) << frames.dump();
  EXPECT_EQ(frames[0], "none");
  EXPECT_TRUE(frames[1].get<std::string>().starts_with("shown, coloured, counts, ")) << frames;
  EXPECT_EQ(app().js("return document.querySelector('article.doc h1').textContent;"),
            "Long document");
  EXPECT_EQ(status(), status_is(path, "info"));
}

}  // namespace
}  // namespace ivrel::testing
