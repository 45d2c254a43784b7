// The reader window in the real web view on the packaged page: opening,
// editing and saving through the host, export, read failures, UI mode across
// reloads, the render worker and its fallback, links, and the look of each view.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "harness.h"
#include "page.h"
#include "version.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

window_app& app() { return window_app::get(); }

const char* const k_start = "Open a file, a folder, or drop one anywhere.";
const char* const k_stopped = "Rendering stopped — this document is shown as plain text.";

const char* const k_sample = R"(# Field notes

Ivrel renders **GitHub Flavored Markdown**: *emphasis*, `inline code`,
~~strikethrough~~ and autolinks such as https://example.com/guide.

## A table

| Feature      | State | Notes              |
|:-------------|:-----:|-------------------:|
| Tables       |  yes  | aligned columns    |
| Task lists   |  yes  | read-only boxes    |

## Tasks

- [x] Open a document
- [x] Read it rendered
- [ ] Edit and save it

> A quote, set apart by the rule at its side.

```cpp
int main() { return 0; }
```

---

Plain paragraphs wrap at a comfortable measure, so long lines of prose stay easy to
read in a wide window.
)";

TEST(reader_window, starts_empty_with_the_start_message_and_the_platform) {
  reset_window();
  EXPECT_EQ(status(), status_is(k_start, "info"));
  auto shown = app().js(R"(
    return {
      version: document.querySelector(".version").textContent,
      brand: document.querySelector(".brand").textContent,
      empty: document.querySelector(".empty p").textContent,
      theme: document.documentElement.getAttribute("data-theme"),
      stored: localStorage.getItem("ivrel:theme"),
      title: document.title,
    };)");
  // The page bundle and the host were built from the same version.
  EXPECT_EQ(shown["version"], std::string("Ivrel v") + k_version + " · Linux");
  EXPECT_EQ(shown["brand"], "📖 Ivrel");
  EXPECT_EQ(shown["empty"],
            "Drop a .md or .txt file anywhere in the window,or use Open file… above.");
  EXPECT_EQ(shown["theme"], "dark");
  EXPECT_EQ(shown["stored"], "dark");
  EXPECT_EQ(shown["title"], "Ivrel");
  app().screenshot("reader-empty");
}

TEST(reader_window, renders_markdown_in_the_worker_and_switches_views) {
  reset_window();
  scratch dir;
  auto path = dir.file("field-notes.md", k_sample);
  open_through_dialog(path);
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Field notes'"));
  auto doc = app().js(R"(
    const a = document.querySelector("article.doc");
    return {
      rendered: document.querySelector(".seg button[data-on]").textContent,
      h2: [...a.querySelectorAll("h2")].map((h) => h.textContent + ":" + h.id),
      cells: a.querySelectorAll("td").length,
      boxes: [...a.querySelectorAll("input[type=checkbox]")].map((b) => b.checked && b.disabled),
      del: a.querySelector("del")?.textContent,
      autolink: a.querySelector("a[href='https://example.com/guide']")?.textContent,

    };)");
  EXPECT_EQ(doc["rendered"], "Rendered");
  // Headings carry their slugs, prefixed so that none names a global of the page.
  EXPECT_EQ(doc["h2"], json::array({"A table:user-content-a-table", "Tasks:user-content-tasks"}));
  EXPECT_EQ(doc["cells"], 6);
  EXPECT_EQ(doc["boxes"], json::array({true, true, false}));
  EXPECT_EQ(doc["del"], "strikethrough");
  EXPECT_EQ(doc["autolink"], "https://example.com/guide");
  EXPECT_EQ(status(), status_is(path, "info"));
  app().screenshot("reader-rendered-dark");

  click("Raw");
  EXPECT_EQ(app().js("return document.querySelector('pre.raw').textContent;"), k_sample);
  app().screenshot("reader-raw");
}

// The page bundle holds no Markdown renderer: it renders only through the
// module worker, which must start under the app's own scheme.
TEST(render_worker, starts_as_a_module_worker_from_the_packaged_assets) {
  auto r = app().js(R"(
    const src = document.querySelector("script[type=module]").src;
    const main = await (await fetch(src)).text();
    const name = main.match(/renderWorker-[\w-]+\.js/)?.[0];
    if (!name) return { error: "no worker asset named in " + src };
    const policy = (await fetch("/assets/" + name)).headers.get("content-security-policy");
    const w = new Worker(new URL("/assets/" + name, location.href), { type: "module" });
    try {
      const reply = await new Promise((resolve, reject) => {
        // The worker says first that its script runs, then answers the request.
        const said = [];
        w.onmessage = (e) => {
          said.push(e.data.type);
          if (e.data.type !== "ready") resolve({ ...e.data, said });
        };
        w.onerror = (e) => reject("worker error: " + e.message);
        setTimeout(() => reject("no answer"), 10000);
        w.postMessage({ type: "render", id: 7, text: "# Hi\n\n- [x] done\n" });
      });
      return { reply, bundled: main.includes("An error occurred"), policy };
    } catch (e) {
      return { error: String(e) };
    } finally {
      w.terminate();
    })");
  ASSERT_FALSE(r.contains("error")) << r.dump();
  EXPECT_EQ(r["reply"]["type"], "rendered");
  EXPECT_EQ(r["reply"]["said"], json::parse(R"(["ready", "rendered"])"));
  EXPECT_EQ(r["reply"]["id"], 7);
  // The renderer's own markup, after the mark that says where it begins.
  const std::string mark = r["reply"]["doc"]["mark"];
  EXPECT_TRUE(mark.starts_with("<!--ivrel-") && mark.ends_with("-->") && mark.size() == 45) << mark;
  EXPECT_EQ(r["reply"]["doc"]["html"],
            mark +
                "<h1>Hi</h1>\n<ul>\n<li><input checked=\"\" disabled=\"\" "
                "type=\"checkbox\"> done</li>\n</ul>\n");
  EXPECT_EQ(r["reply"]["doc"]["outline"],
            json::parse(R"([{"level": 1, "text": "Hi", "id": "hi"}])"));
  EXPECT_EQ(r["reply"]["doc"]["counts"], json::parse(R"({"words": 2, "characters": 11})"));
  EXPECT_FALSE(r["bundled"].get<bool>()) << "the page bundle carries its own renderer";
  // The worker runs under the page's policy: no eval there either.
  ASSERT_TRUE(r["policy"].is_string()) << r.dump();
  EXPECT_TRUE(r["policy"].get<std::string>().starts_with("default-src 'self'")) << r["policy"];
  EXPECT_EQ(r["policy"].get<std::string>().find("unsafe-eval"), std::string::npos);
}

// The chunks the worker loads on demand (highlighting, emoji names, math) use
// code of its script, handed to them; were they to import it, loading a chunk
// would have the engine load and run the worker's script a second time. The
// document comes in one answer, its extras in and its code highlighted.
TEST(render_worker, runs_its_script_once_while_its_extras_load) {
  auto r = app().js(R"(
    const src = document.querySelector("script[type=module]").src;
    const name = (await (await fetch(src)).text()).match(/renderWorker-[\w-]+\.js/)[0];
    const w = new Worker(new URL("/assets/" + name, location.href), { type: "module" });
    try {
      const said = [];
      const html = await new Promise((resolve, reject) => {
        w.onmessage = (e) => {
          said.push(e.data.type);
          if (e.data.type === "rendered") resolve(e.data.doc.html);
        };
        w.onerror = (e) => reject("worker error: " + e.message);
        setTimeout(() => reject("no answer: " + said), 10000);
        w.postMessage({ type: "render", id: 8, extended: true,
                        text: "Hi :smile: and $x^2$\n\n```js\nlet a = 1;\n```\n" });
      });
      // Anything the worker says late, too.
      await new Promise((resolve) => setTimeout(resolve, 300));
      return { said, emoji: html.includes("😄"), math: html.includes("<msup>"),
               code: html.includes('<span class="hljs-keyword">let</span>') };
    } catch (e) {
      return { error: String(e) };
    } finally {
      w.terminate();
    })");
  ASSERT_FALSE(r.contains("error")) << r.dump();
  EXPECT_EQ(r["said"], json::parse(R"(["ready", "rendered"])"));
  EXPECT_EQ(r["emoji"], true);
  EXPECT_EQ(r["math"], true);
  EXPECT_EQ(r["code"], true);
}

TEST(reader_window, edits_and_saves_with_ctrl_s_through_the_host) {
  reset_window();
  scratch dir;
  auto path = dir.file("todo.txt", "first line\r\nsecond line\r\n");
  open_through_dialog(path);
  EXPECT_EQ(app().js("return document.querySelector('.seg button[data-on]').textContent;"), "Raw");
  click("Edit");
  ASSERT_TRUE(wait_editor());
  auto editor = app().js(std::string(k_editor_view) + R"(
    const view = editorView();
    return { value: view.state.doc.toString(), spellcheck: view.contentDOM.spellcheck,
             focused: view.hasFocus, badge: document.querySelector(".badge").textContent,
             disabled: [...document.querySelectorAll("button")].find((b) => b.textContent === "Save Ctrl+S").disabled };)");
  // The editor holds bare line feeds; the document's CRLFs come back on save.
  EXPECT_EQ(editor["value"], "first line\nsecond line\n");
  EXPECT_EQ(editor["spellcheck"], false);
  EXPECT_EQ(editor["focused"], true);
  EXPECT_EQ(editor["badge"], "editable");
  EXPECT_EQ(editor["disabled"], true);

  set_editor_text("first line\nedited ✓\n");
  EXPECT_EQ(app().js("return document.querySelector('.badge').textContent;"),
            "editable — Ctrl+S saves");
  // Unsaved: a close request is answered by asking.
  EXPECT_EQ(app().js(R"(return window.__IVREL_EVENTS__.closeRequested();)"), "asking");
  ASSERT_TRUE(app().wait_for("document.querySelector('[role=dialog]')"));
  click_in(".dialog", "Cancel");
  ASSERT_TRUE(app().wait_for("!document.querySelector('[role=dialog]')"));
  app().screenshot("reader-editor");

  auto kept_default = app().js(R"(
    const e = new KeyboardEvent("keydown", { key: "s", ctrlKey: true, bubbles: true, cancelable: true });
    return document.querySelector(".editor .cm-content").dispatchEvent(e);)");
  EXPECT_EQ(kept_default, false);
  ASSERT_TRUE(wait_status("Saved — " + path)) << status().dump();
  EXPECT_EQ(status(), status_is("Saved — " + path, "ok"));
  EXPECT_EQ(dir.read("todo.txt"), "first line\r\nedited ✓\r\n");
  EXPECT_EQ(app().js("return document.querySelector('pre.raw').textContent;"),
            "first line\r\nedited ✓\r\n");
  EXPECT_EQ(app().js(R"(return window.__IVREL_EVENTS__.closeRequested();)"), "close");
}

TEST(reader_window, reports_a_failed_save_and_keeps_the_edit) {
  reset_window();
  auto dir = std::make_unique<scratch>();
  auto path = dir->file("gone/notes.txt", "text");
  open_through_dialog(path);
  click("Edit");
  set_editor_text("changed");
  fs::remove_all(fs::path(path).parent_path());
  // The watch reports the removal first; the save then fails for want of a folder.
  ASSERT_TRUE(wait_status("notes.txt was removed from disk — Save will write it again."))
      << status().dump();
  click("Save Ctrl+S");
  ASSERT_TRUE(wait_status("Save failed — No such file or directory (os error 2)"))
      << status().dump();
  EXPECT_EQ(status()[1], "warn");
  EXPECT_EQ(editor_text(), "changed");

  // Closing now asks first, and so does opening another document; Cancel keeps the edit.
  click("Close file");
  EXPECT_EQ(answer_question("Cancel")[1],
            "Closing the document loses the edits that are not saved.");
  app().dialogs().answer(path);
  click("Open file…");
  EXPECT_EQ(answer_question("Cancel")[1], "Opening notes.txt loses the edits that are not saved.");
  EXPECT_EQ(editor_text(), "changed");
  click("Cancel");
  EXPECT_EQ(answer_question("Discard")[0], "Discard your edits to notes.txt?");
  EXPECT_EQ(status(), status_is("Edit cancelled — nothing written.", "info"));
}

TEST(reader_window, reports_read_failures_naming_the_document) {
  reset_window();
  scratch dir;
  auto good = dir.file("good.md", "# Good\n");
  auto latin1 = dir.file("latin1.txt", "caf\xe9\n");
  open_through_dialog(good);

  app().dialogs().answer(latin1);
  click("Open file…");
  ASSERT_TRUE(
      wait_status("latin1.txt: not valid UTF-8 text — refusing to open it rather than garble it."))
      << status().dump();
  EXPECT_EQ(status()[1], "warn");

  app().dialogs().answer(dir.path() + "/missing.md");
  click("Open file…");
  ASSERT_TRUE(wait_status("missing.md: No such file or directory (os error 2)")) << status().dump();

  // A pipe and a file too large for the window answer at once, by name.
  auto pipe = dir.path() + "/pipe.md";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  app().dialogs().answer(pipe);
  click("Open file…");
  ASSERT_TRUE(wait_status("pipe.md: a named pipe (FIFO), not a regular file")) << status().dump();
  auto huge = dir.file("huge.md", "");
  ASSERT_EQ(truncate(huge.c_str(), 1288490189), 0);  // sparse: takes no room
  app().dialogs().answer(huge);
  click("Open file…");
  ASSERT_TRUE(wait_status("huge.md: too large to open (1.2 GB)")) << status().dump();

  app().dialogs().answer(dir.path());
  click("Open file…");
  ASSERT_TRUE(app().wait_for("document.querySelector('.status-text').textContent.startsWith(" +
                             json(fs::path(dir.path()).filename().string() + ": ").dump() + ")"))
      << status().dump();
  // The document that was open stays on show.
  EXPECT_EQ(app().js("return document.querySelector('article.doc h1')?.textContent;"), "Good");
}

TEST(reader_window, exports_through_the_save_dialog) {
  reset_window();
  scratch dir;
  auto path = dir.file("plan.md", "# Plan\n\n- one\n");
  open_through_dialog(path);
  auto out = dir.path() + "/plan.html";
  app().dialogs().answer(out);
  click("Generate HTML");
  ASSERT_TRUE(wait_status("HTML written — " + out)) << status().dump();
  EXPECT_EQ(status()[1], "ok");
  std::string html = dir.read("plan.html");
  EXPECT_TRUE(html.starts_with("<!doctype html>\n<!-- generated-from: " + path + " · by Ivrel v" +
                               k_version + " · "))
      << html.substr(0, 200);
  EXPECT_NE(html.find("<h1 id=\"plan\">Plan</h1>\n<ul>\n<li>one</li>\n</ul>"), std::string::npos);

  app().dialogs().cancel();
  click("Generate HTML");
  ASSERT_TRUE(wait_status("Export cancelled — nothing written.")) << status().dump();
}

TEST(reader_window, opens_external_links_outside_and_never_leaves_the_page) {
  reset_window();
  scratch dir;
  auto path = dir.file("links.md",
                       "[site](https://example.com/docs) [mail](mailto:me@example.com) "
                       "[local](other.md) [file](file:///etc/passwd)\n");
  open_through_dialog(path);
  ASSERT_TRUE(app().wait_for("document.querySelectorAll('article.doc a').length === 4"));
  size_t before = app().opened_uris().size();
  app().js(R"(for (const a of document.querySelectorAll("article.doc a")) a.click();)");
  app().pump_for(0.5);
  EXPECT_EQ(app().js("return location.href;"), "ivrel://localhost/index.html");
  std::vector<std::string> opened(app().opened_uris().begin() + static_cast<long>(before),
                                  app().opened_uris().end());
  EXPECT_EQ(opened,
            (std::vector<std::string>{"https://example.com/docs", "mailto:me@example.com"}));
}

TEST(reader_window, keeps_light_mode_across_a_reload) {
  reset_window();
  scratch dir;
  auto path = dir.file("field-notes.md", k_sample);
  click("☀️");
  // The mode is stored by an effect, after the next render.
  EXPECT_TRUE(app().wait_for("localStorage.getItem('ivrel:theme') === 'light'"));
  app().reload();
  EXPECT_EQ(app().js("return document.documentElement.getAttribute('data-theme');"), "light");
  EXPECT_EQ(
      app().js(
          "return document.querySelector('button[data-tip=\"Switch to dark mode\"]').textContent;"),
      "🌙");
  open_through_dialog(path);
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1') !== null"));
  app().screenshot("reader-rendered-light");
  click("Raw");
  click("Edit");
  app().screenshot("reader-editor-light");
  reset_window();
  click("🌙");
  EXPECT_TRUE(app().wait_for("localStorage.getItem('ivrel:theme') === 'dark'"));
}

TEST(reader_window, zooms_from_the_keyboard_within_bounds) {
  reset_window();
  auto zoom = [](const std::string& key) {
    return app().js(R"(
      window.dispatchEvent(new KeyboardEvent("keydown", { key: args.key, ctrlKey: true, cancelable: true }));
      await new Promise((r) => setTimeout(r, 0));
      return [localStorage.getItem("ivrel:zoom"), document.querySelector("main.pane").style.fontSize,
              [...document.querySelectorAll(".status .badge")].map((b) => b.textContent)];)",
                    {{"key", key}});
  };
  for (int i = 0; i < 16; ++i) zoom("=");
  EXPECT_EQ(zoom("+"), json::array({"240", "240%", json::array({"240%"})}));
  EXPECT_EQ(zoom("0"), json::array({"100", "100%", json::array()}));
  EXPECT_EQ(zoom("-"), json::array({"90", "90%", json::array({"90%"})}));
  zoom("0");
}

// Documents that make the Markdown renderer overflow its stack or run past its
// limit: the page shows them as plain text, warns, and never stops responding.
// The limit is the test's own, shorter than any render can take, so that the
// deep list is stopped on the fastest machine too (the deep quotes overflow
// the stack whatever the limit).
TEST(render_worker, stops_hostile_documents_and_keeps_the_page_responsive) {
  reset_window();
  scratch dir;
  std::string quotes;
  for (int i = 0; i < 50000; ++i) quotes += "> ";
  quotes += "x\n";
  std::string lists;
  // 900 levels: ~0.8 MB that takes the renderer seconds.
  for (int i = 0; i < 900; ++i) lists += std::string(static_cast<size_t>(i) * 2, ' ') + "- x\n";

  for (const auto& [name, text, limit] :
       {std::tuple{"quotes.md", quotes, -1}, std::tuple{"lists.md", lists, 0}}) {
    auto path = dir.file(name, text);
    if (limit >= 0) app().js("window.__ivrelRenderLimitMs = args.limit;", {{"limit", limit}});
    start_gap_ticker();
    // The path may show only for an instant before the warning takes its place.
    app().dialogs().answer(path);
    click("Open file…");
    // The document's own text, not what was on show before it.
    ASSERT_TRUE(
        app().wait_for("document.querySelector('article.doc > pre.ivrel-plain > "
                       ".text-chunk')?.textContent.startsWith(" +
                           json(text.substr(0, 40)).dump() + ")",
                       60))
        << name << " " << status().dump();
    EXPECT_EQ(status(), status_is(k_stopped, "warn")) << name;
    auto shown = app().js(R"(
      clearInterval(window.__ticker);
      delete window.__ivrelRenderLimitMs;
      const pre = document.querySelector("article.doc > pre.ivrel-plain");
      return { start: pre?.firstChild?.textContent.slice(0, 40) ?? null,
               maxGap: window.__gaps.max };)");
    EXPECT_EQ(shown["start"], text.substr(0, 40)) << name;
    // All of it is there to copy, laid out or not.
    const auto copied = copy_all();
    EXPECT_TRUE(copied == text) << name << ": " << (copied ? copied->size() : 0) << " of "
                                << text.size() << " characters copied";
    std::printf("%s: longest gap of the page's thread %.0f ms\n", name,
                shown["maxGap"].get<double>());
  }
  app().screenshot("reader-hostile-fallback");

  // The next ordinary document renders normally again, in a fresh worker.
  auto ok = dir.file("ok.md", "# Fine again\n");
  open_through_dialog(ok);
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Fine again'"));
}

// A long plain text is laid out in blocks of lines, only those near the reader
// holding their text, in the rendered view and the raw view: it starts with
// the text's first lines, scrolls to its last, and copies as the whole text.
TEST(reader_window, shows_long_plain_text_in_blocks_of_lines_that_copy_as_the_text) {
  reset_window();
  scratch dir;
  std::string text;
  int lines = 0;
  for (; text.size() < 600 * 1024; ++lines)
    text += "line " + std::to_string(lines) + " <tag> & " +
            std::string(static_cast<size_t>(lines % 70), 'w') + (lines % 9 == 0 ? "\n\n" : "\n");
  const std::string last = "line " + std::to_string(lines - 1) + " ";
  auto path = dir.file("long.txt", text);
  start_gap_ticker();
  open_through_dialog(path);
  auto expect_blocks = [&](const std::string& selector, const std::string& scroller) {
    ASSERT_TRUE(app().wait_for("document.querySelector('" + selector + "')", 20)) << selector;
    auto shown = app().js(R"(
      const pre = document.querySelector(args.selector);
      const blocks = pre.querySelectorAll(":scope > div.text-chunk");
      const held = [...blocks].filter((b) => b.firstChild).length;
      return { blocks: blocks.length, children: pre.childNodes.length, held,
               first: pre.textContent.startsWith(args.text.slice(0, 200)) };)",
                          {{"selector", selector}, {"text", text}}, 60);
    EXPECT_GT(shown["blocks"].get<int>(), 10) << selector;
    EXPECT_EQ(shown["children"], shown["blocks"]) << selector;
    EXPECT_LT(shown["held"].get<int>(), shown["blocks"].get<int>()) << selector;
    EXPECT_EQ(shown["first"], true) << selector;
    const auto copied = copy_all(scroller);
    EXPECT_TRUE(copied == text) << selector << ": " << (copied ? copied->size() : 0) << " of "
                                << text.size() << " characters copied";
    // Scrolled to its end, the last lines are laid out, in sight.
    ASSERT_TRUE(app().wait_for(R"((() => {
      const s = document.querySelector(")" +
                                   scroller + R"(");
      s.scrollTop = s.scrollHeight;
      const box = s.getBoundingClientRect();
      const shown = [...document.querySelectorAll(")" +
                                   selector + R"( > .text-chunk")]
        .filter((b) => { const r = b.getBoundingClientRect(); return b.firstChild && r.bottom > box.top && r.top < box.bottom; });
      return shown.some((b) => b.textContent.includes(")" +
                                   last + R"("));
    })())",
                               20))
        << selector;
    std::printf("%s: longest gap of the page's thread %.0f ms\n", selector.c_str(),
                app().js("return window.__gaps.max;").get<double>());
  };
  // A plain text document opens in the raw view; its rendered view is the
  // text as a preformatted block of the article.
  expect_blocks("pre.raw", "pre.raw");
  click("Rendered");
  expect_blocks("article.doc > pre.ivrel-plain", "main.pane");
  app().js("clearInterval(window.__ticker);");
  app().screenshot("reader-plain-long-text");
  click("Raw");
}

// Benchmark, not a check: set IVREL_BENCH_DOCS to a folder holding large.md
// (1 MB of GFM) and huge.md (10 MB) to print the renderer's own time in a
// worker, then for each open the time from the read's answer to the first
// slice inserted and painted and to the whole document in, and the longest
// stall of the page thread. IVREL_BENCH_ONLY=NAME and IVREL_BENCH_RUNS=N narrow it.
TEST(render_bench, large_documents_open_and_paint) {
  const char* docs = std::getenv("IVREL_BENCH_DOCS");
  if (!docs) GTEST_SKIP() << "IVREL_BENCH_DOCS not set";
  const char* only = std::getenv("IVREL_BENCH_ONLY");
  for (const char* name : {"large.md", "huge.md"}) {
    if (only && std::string(only) != name) continue;
    std::string path = std::string(docs) + "/" + name;
    ASSERT_TRUE(fs::exists(path)) << path;
    // The renderer alone, in a worker of its own, three times in a row.
    auto alone = app().js(R"(
      const text = await window.__IVREL__.invoke("read_doc", { path: args.path });
      const src = document.querySelector("script[type=module]").src;
      const main = await (await fetch(src)).text();
      const name = main.match(/renderWorker-[\w-]+\.js/)[0];
      const w = new Worker(new URL("/assets/" + name, location.href), { type: "module" });
      const times = [];
      for (let id = 1; id <= 3; ++id) {
        const t0 = performance.now();
        await new Promise((resolve) => {
          w.onmessage = (e) => e.data.type !== "ready" && resolve();
          w.postMessage({ type: "render", id, text });
        });
        times.push(Math.round(performance.now() - t0));
      }
      w.terminate();
      return times;)",
                          {{"path", path}}, 300);
    std::printf("%s: renderMarkdown in a worker %s ms\n", name, alone.dump().c_str());
    const int runs =
        std::getenv("IVREL_BENCH_RUNS") ? std::atoi(std::getenv("IVREL_BENCH_RUNS")) : 3;
    for (int run = 0; run < runs; ++run) {
      app().reload();  // a fresh page: nothing rendered before
      app().js(R"(
        const status = document.querySelector(".status-text");
        const pane = document.querySelector("main.pane");
        window.__bench = { read: 0, inserted: 0, painted: 0, maxGap: 0 };
        let last = performance.now();
        window.__benchTicker = setInterval(() => {
          const now = performance.now();
          window.__bench.maxGap = Math.max(window.__bench.maxGap, now - last);
          last = now;
        }, 10);
        new MutationObserver((_, obs) => {
          if (status.textContent === args.path && !window.__bench.read) window.__bench.read = performance.now();
          const article = pane.querySelector("article.doc");
          if (window.__bench.read && article && article.firstChild && !window.__bench.inserted) {
            window.__bench.inserted = performance.now();
            obs.disconnect();
            requestAnimationFrame(() => setTimeout(() => { window.__bench.painted = performance.now(); }, 0));
          }
        }).observe(document.body, { subtree: true, childList: true, characterData: true });)",
               {{"path", path}});
      open_through_dialog(path);
      ASSERT_TRUE(app().wait_for("window.__bench.painted > 0", 300));
      ASSERT_TRUE(
          app().wait_for("!document.querySelector('article.doc').hasAttribute('aria-busy') && "
                         "(window.__bench.complete = window.__bench.complete || performance.now())",
                         300));
      app().pump_for(1.0);
      auto b = app().js(R"(
        clearInterval(window.__benchTicker);
        const a = document.querySelector("article.doc");
        return { render: window.__bench.inserted - window.__bench.read,
                 complete: window.__bench.complete - window.__bench.read,
                 paint: window.__bench.painted - window.__bench.read,
                 maxGap: window.__bench.maxGap, blocks: a.childElementCount,
                 status: document.querySelector(".status-text").textContent };)");
      std::printf(
          "%s run %d: read→first insert %.0f ms, →first paint %.0f ms, →all in %.0f ms, longest "
          "stall %.0f ms, %d blocks, %s\n",
          name, run, b["render"].get<double>(), b["paint"].get<double>(),
          b["complete"].get<double>(), b["maxGap"].get<double>(), b["blocks"].get<int>(),
          b["status"].get<std::string>().c_str());
    }
  }
}

}  // namespace
}  // namespace ivrel::testing
