// Large documents in the real window: each opens, ends with its content all
// in (or shown as plain text with the warning), by slices between which the
// page answers; long lines go in by pieces that wrap and copy as
// the one line; the pane's progress bar in dark and light chrome.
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
  // Waited for, then checked: the content is all in (JavaScript, with `args.size`).
  const char* done;
  bool shown_as_text;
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
      {"1 MB on one line, plain text", "one-line.txt", [] { return one_line(1'000'000); },
       "document.querySelector('pre.raw')?.textContent.length === args.size", false},
      {"10k-row table", "rows.md", [] { return table_md(10'000, 4); },
       "document.querySelectorAll('article.doc table tr').length === 10001", false},
      {"20,000-column table", "columns.md", [] { return table_md(1, 20'000); },
       "document.querySelector('article.doc > pre.ivrel-plain')?.textContent.startsWith('| h0 | "
       "h1 | h2 |') && document.querySelector('article.doc > pre.ivrel-plain').textContent.split('"
       "\\n').length === 3",
       true},
      {"1 MB on one line, Markdown", "one-line.md", [] { return one_line(1'000'000); },
       "document.querySelector('article.doc > pre.ivrel-plain')?.textContent.length === args.size",
       true},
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
    // The page answered between the slices (how long each took is the bench's to say).
    EXPECT_GT(r["busyBeats"].get<int>(), 0) << c.name;
    EXPECT_EQ(r["status"],
              c.shown_as_text ? status_is(k_too_large, "warn") : status_is(path, "info"))
        << c.name;
    // It came in by slices, with the bar showing how far, and the bar is gone at the end.
    EXPECT_TRUE(r["bar"]["on"].get<bool>()) << c.name;
    EXPECT_GT(r["bar"]["highest"].get<int>(), 0) << c.name;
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

// A line of 200,000 characters goes in as pieces that wrap exactly as the
// whole line does at the width it went in at, and copy as exactly its text.
TEST(large_documents, long_line_pieces_wrap_and_copy_as_one_line) {
  scratch dir;
  std::string text = one_line(200'000) + "\nlast line\n";
  auto path = dir.file("line.txt", text);
  reset_window();
  open_through_dialog(path);
  ASSERT_TRUE(app().wait_for(
      "document.querySelector('pre.raw')?.firstChild && !document.querySelector('[aria-busy]')",
      60));
  auto r = app().js(R"(
    const pre = document.querySelector("pre.raw");
    const pieces = [...pre.children];
    const cont = pieces.filter((p) => p.hasAttribute("data-cont"));
    // The same text as one node, in the same place, for the height.
    const whole = pre.cloneNode(false);
    whole.textContent = args.text;
    pre.after(whole);
    const heights = [pre.scrollHeight, whole.scrollHeight];
    whole.remove();
    // A selection from inside the first piece to inside the last, copied.
    const range = document.createRange();
    range.setStart(pieces[0].firstChild, 7);
    range.setEnd(pieces.at(-1).firstChild, 4);
    const selection = getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    const data = new DataTransfer();
    const event = new ClipboardEvent("copy", { clipboardData: data, bubbles: true, cancelable: true });
    pieces[0].dispatchEvent(event);
    selection.removeAllRanges();
    const start = 7, end = args.text.length - pieces.at(-1).textContent.length + 4;
    return { pieces: pieces.length, cont: cont.length, same: pre.textContent === args.text, heights,
             copied: data.getData("text/plain") === args.text.slice(start, end),
             copiedLength: data.getData("text/plain").length, wanted: end - start };)",
                    {{"text", text}}, 60);
  EXPECT_GT(r["cont"].get<int>(), 3) << r.dump();
  EXPECT_EQ(r["same"], true);
  EXPECT_EQ(r["heights"][0], r["heights"][1]) << "a short row where two pieces meet";
  EXPECT_EQ(r["copied"], true) << r["copiedLength"] << " of " << r["wanted"];
}

// The bar while a large document comes in, in both chromes (screenshots):
// unseen while the reader is far above the end of what is in, shown once the
// reader is near it.
TEST(large_documents, progress_bar_in_dark_and_light_chrome) {
  scratch dir;
  // Screens of prose first, so that the first slice in already reaches far below the view.
  std::string prose;
  for (int i = 0; i < 300; ++i) prose += "Paragraph " + std::to_string(i) + " of the preface.\n\n";
  auto path = dir.file("rows.md", prose + table_md(6'000, 4));
  for (const char* mode : {"dark", "light"}) {
    reset_window();
    if (std::string(mode) == "light") click("☀️");
    app().dialogs().answer(path);
    click("Open file…");
    ASSERT_TRUE(app().wait_for(R"((() => {
      const bar = document.querySelector(".pane-progress[data-on]");
      return bar && Number(bar.getAttribute("aria-valuenow")) >= 5;
    })())",
                               60))
        << mode;
    EXPECT_EQ(app().js(R"(const bar = document.querySelector(".pane-progress");
      return [bar.hasAttribute("data-quiet"), getComputedStyle(bar).opacity];)"),
              json::parse(R"([true, "0"])"))
        << mode;
    ASSERT_TRUE(app().wait_for(R"((() => {
      const pane = document.querySelector("main.pane");
      pane.scrollTop = pane.scrollHeight;
      const bar = document.querySelector(".pane-progress[data-on]");
      return bar && !bar.hasAttribute("data-quiet") && getComputedStyle(bar).opacity === "1";
    })())",
                               60))
        << mode;
    app().screenshot(std::string("large-doc-progress-") + mode);
    ASSERT_TRUE(app().wait_for("!document.querySelector('[aria-busy]')", 120)) << mode;
    EXPECT_EQ(app().js("return document.querySelector('.pane-progress').hasAttribute('data-on');"),
              false);
    if (std::string(mode) == "light") click("🌙");
  }
}

// A long document shows its beginning first; the whole then takes its place
// without a frame of anything else in between, the beginning's code already
// in colour, and the status line's counts come with the whole.
TEST(large_documents, a_long_documents_beginning_shows_first_then_the_whole) {
  scratch dir;
  std::string md = "# Long document\n\n```js\nconst first = 1;\n```\n\n";
  for (int i = 0; md.size() < 700'000; ++i) {
    md += "## Part " + std::to_string(i) + "\n\n";
    for (int p = 0; p < 4; ++p) md += "Words of a paragraph in part " + std::to_string(i) + ". ";
    md += "\n\n| a | b |\n|---|---|\n| " + std::to_string(i) + " | x |\n\n";
  }
  md += "## The end\n\nLast words.\n";
  const auto path = dir.file("long.md", md);
  reset_window();
  // Before each frame, what it shows, once per change: "none" (no document),
  // "beginning" (the first article content shown) or "whole" (content put in
  // after it); and whether the first code block is in colour and the status
  // line shows counts.
  app().js(R"(
    window.__frames = [];
    let first = null;
    const look = () => {
      const h1 = document.querySelector("article.doc h1");
      first ??= h1;
      const shown = !h1 ? "none" : h1 === first ? "beginning" : "whole";
      const coloured = !!document.querySelector("article.doc pre code .hljs-keyword");
      const counts = document.querySelector(".status .counts") !== null;
      const seen = shown + (coloured ? ", coloured" : "") + (counts ? ", counts" : "");
      if (window.__frames[window.__frames.length - 1] !== seen) window.__frames.push(seen);
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);)");
  app().dialogs().answer(path);
  click("Open file…");
  ASSERT_TRUE(app().wait_for(
      "[...document.querySelectorAll('article.doc h2')].some((h) => h.textContent === 'The end') "
      "&& !document.querySelector('[aria-busy]')",
      120))
      << app().js("return window.__frames;").dump();
  EXPECT_EQ(app().js("return window.__frames;"),
            json::parse(R"(["none", "beginning", "whole, coloured, counts"])"));
  // The beginning was the document's own start, cut before a heading.
  EXPECT_EQ(app().js("return document.querySelector('article.doc h1').textContent;"),
            "Long document");
  EXPECT_EQ(status(), status_is(path, "info"));
}

}  // namespace
}  // namespace ivrel::testing
