// Timings in the real window under Xvfb: the command bridge from the page,
// Markdown rendering in the page's render worker against cmark-gfm, opening
// a document until it is painted, documents hard to lay out (long lines, huge
// tables) until all in, and the memory of the window's processes.
//
//   ivrel_window_bench SMALL.md LARGE.md HUGE.md
//
// Prints rows: figure TAB ivrel TAB reference TAB ratio TAB target (see
// bench/table.py); progress and failures go to standard error.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets.h"
#include "bridge.h"
#include "commands/documents.h"
#include "harness.h"
#include "processes.h"
#include "scripted_dialogs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ivrel::testing::window_app;
using nlohmann::json;
using clock_type = std::chrono::steady_clock;

window_app& app() { return window_app::get(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double time_it(const std::function<void()>& f) {
  auto start = clock_type::now();
  f();
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Runs a program to its end with its output thrown away; answers the wall time.
double run_tool(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  auto start = clock_type::now();
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot run " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  double t = std::chrono::duration<double>(clock_type::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return t;
}

std::string ms(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, seconds < 0.01 ? "%.2f ms" : "%.1f ms", seconds * 1e3);
  return buf;
}

std::string mb(double kib) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f MB", kib / 1024);
  return buf;
}

void row(const std::string& figure, const std::string& ivrel, const std::string& reference,
         double ratio, const std::string& target) {
  char r[32] = "-";
  if (ratio > 0) std::snprintf(r, sizeof r, "%.2f", ratio);
  std::printf("%s\t%s\t%s\t%s\t%s\n", figure.c_str(), ivrel.c_str(), reference.c_str(), r,
              target.c_str());
  std::fflush(stdout);
}

void note(const std::string& text) {
  std::fprintf(stderr, "bench: %s\n", text.c_str());
  std::fflush(stderr);
}

// PSS in KiB of this process and its descendants, by process name (the
// web process, the network process, their sandbox helpers and this one).
std::map<std::string, long> tree_pss_kib() {
  std::map<std::string, long> by_name;
  for (const auto& p : ivrel::test::process_tree()) by_name[p.name] += ivrel::test::pss_kib(p.pid);
  return by_name;
}

// About `size` bytes of Markdown that uses none of the extras.
std::string extras_free(std::size_t size) {
  std::string out;
  for (int i = 0; out.size() < size; ++i)
    out += "## Section " + std::to_string(i) + "\n\nPlain prose with *emphasis*, **strong** and " +
           "[a link](https://example.com/" + std::to_string(i) + ") over a few lines of text " +
           "that reads like a manual.\n\n- one item\n- another item\n\n";
  return out;
}

// About `size` bytes of Markdown that uses every extra, in a README's mix.
std::string extras_heavy(std::size_t size) {
  std::string out;
  for (int i = 0; out.size() < size; ++i)
    out += "## Part " + std::to_string(i) + "\n\nText with a note[^n" + std::to_string(i) +
           "] :tada: and $a_" + std::to_string(i) + " + b^2$ inline.\n\n> [!TIP]\n> A tip.\n\n" +
           "```js\nfunction f" + std::to_string(i) +
           "(x) {\n  return x * 2; // doubled\n}\n```\n\n- [x] done\n- [ ] open\n\n[^n" +
           std::to_string(i) + "]: The note.\n\n";
  return out;
}

// Runs `body` as an async function in the page with `args`.
json page_js(const std::string& body, const json& args = json::object(), double timeout_s = 60) {
  return app().js(body, args, timeout_s);
}

// The packaged render worker's address in the page.
std::string worker_url() {
  for (const auto& a : ivrel::packaged_assets().entries())
    if (a.path.starts_with("/assets/renderWorker-") && a.path.ends_with(".js"))
      return std::string(a.path);
  throw std::runtime_error("no render worker among the packaged assets");
}

// Closes what the window shows and waits until it is back at its empty state.
void reset_window() {
  page_js(R"(
    const b = (t) => [...document.querySelectorAll("button")].find((e) => e.textContent === t);
    b("Cancel")?.click();
    await new Promise((r) => setTimeout(r, 0));
    b("Close file")?.click();)");
  if (!app().wait_for("document.querySelector('.empty') !== null", 10))
    throw std::runtime_error("the window did not return to its empty state");
}

// The smallest call through the whole road: page, shell, worker pool, reply.
void bridge_round_trip(const std::string& tiny) {
  // The page's clock ticks in whole milliseconds: time the series, answer the mean.
  auto page = page_js(R"(
    await window.__IVREL__.invoke("read_doc", { path: args.path });
    const t0 = performance.now();
    for (let i = 0; i < 500; i++) await window.__IVREL__.invoke("read_doc", { path: args.path });
    return (performance.now() - t0) / 500;)",
                      {{"path", tiny}}, 60);
  ivrel::scripted_dialogs dialogs;
  auto commands = ivrel::host_commands(dialogs);
  auto read = std::find_if(commands.begin(), commands.end(),
                           [](const auto& c) { return c.name == "read_doc"; });
  const json args{{"path", tiny}};
  std::vector<double> host;
  for (int i = 0; i < 500; ++i) host.push_back(time_it([&] { (void)read->run(args); }));
  double page_s = page.get<double>() / 1e3;
  row("bridge round trip, read_doc of 5 bytes from the page (mean of 500) vs the command in the "
      "host",
      ms(page_s), ms(median(host)), page_s / median(host), "");
}

// read_doc from the page, from invoke to the string in JavaScript, against the
// host's read alone.
void bridge_reads(const std::string& path, const std::string& label, const std::string& target) {
  const auto size = fs::file_size(path);
  auto page = page_js(R"(
    const times = [];
    let length = 0;
    for (let i = 0; i < 6; i++) {
      const t0 = performance.now();
      const text = await window.__IVREL__.invoke("read_doc", { path: args.path });
      times.push(performance.now() - t0);
      length = text.length;
    }
    times.shift();
    times.sort((a, b) => a - b);
    return { ms: times[times.length >> 1], length };)",
                      {{"path", path}}, 120);
  if (page["length"].get<std::size_t>() == 0) throw std::runtime_error("empty read from the page");
  std::vector<double> host, command;
  ivrel::scripted_dialogs dialogs;
  auto commands = ivrel::host_commands(dialogs);
  auto read = std::find_if(commands.begin(), commands.end(),
                           [](const auto& c) { return c.name == "read_doc"; });
  const json args{{"path", path}};
  (void)ivrel::read_doc(path);
  for (int i = 0; i < 7; ++i) {
    host.push_back(time_it([&] {
      if (!ivrel::read_doc(path)) throw std::runtime_error("read_doc failed on " + path);
    }));
    command.push_back(time_it([&] { (void)read->run(args); }));
  }
  double page_s = page["ms"].get<double>() / 1e3;
  const std::string what = "bridge read_doc " + label + " (" + std::to_string(size / 1000) +
                           " kB), invoke to string in the page (median of 5)";
  row(what + " vs the host's read", ms(page_s), ms(median(host)), page_s / median(host), target);
  row(what + " vs the host's command (read + JSON answer)", ms(page_s), ms(median(command)),
      page_s / median(command), "");
}

// renderMarkdown in the page's own render worker (module worker from the
// packaged assets) against the cmark-gfm command on the same file.
void rendering(const std::string& path, const std::string& label, const std::string& target,
               int warm_runs) {
  auto page = page_js(R"(
    const text = await window.__IVREL__.invoke("read_doc", { path: args.path });
    let id = 0;
    const render = (worker, t) =>
      new Promise((resolve, reject) => {
        worker.onmessage = (e) => {
          if (e.data.type === "ready") return;  // the worker's script runs
          if (e.data.type === "rendered") resolve(e.data.doc.html);
          else reject(new Error(e.data.message));
        };
        worker.onerror = (e) => reject(new Error(String(e.message)));
        worker.postMessage({ type: "render", id: ++id, text: t });
      });
    const worker = new Worker(args.url, { type: "module" });
    await render(worker, "# warm");  // the worker's script is loaded and run
    let t0 = performance.now();
    const html = await render(worker, text);
    const cold = performance.now() - t0;
    const warm = [];
    for (let i = 0; i < args.warm; i++) {
      t0 = performance.now();
      await render(worker, text);
      warm.push(performance.now() - t0);
    }
    worker.terminate();
    warm.sort((a, b) => a - b);
    return { cold, warm: warm.length ? warm[warm.length >> 1] : null, html: html.length };)",
                      {{"path", path}, {"url", worker_url()}, {"warm", warm_runs}}, 300);
  std::vector<std::string> cmark = {"cmark-gfm", "--unsafe",      "-e", "table",
                                    "-e",        "strikethrough", "-e", "autolink",
                                    "-e",        "tasklist",      path};
  std::vector<double> ref;
  (void)run_tool(cmark);
  for (int i = 0; i < 5; ++i) ref.push_back(run_tool(cmark));
  double r = median(ref);
  double cold = page["cold"].get<double>() / 1e3;
  row("renderMarkdown " + label + ", first render in a fresh worker vs cmark-gfm", ms(cold), ms(r),
      cold / r, target);
  if (!page["warm"].is_null()) {
    double warm = page["warm"].get<double>() / 1e3;
    row("renderMarkdown " + label + ", warm worker (median of " + std::to_string(warm_runs) +
            ") vs cmark-gfm",
        ms(warm), ms(r), warm / r, "");
  }
}

// The extended renderer against the standard one on the same text, in the
// page's render worker: the first answer (the document shown), and the
// highlighted second answer where there is one. Warm medians.
void extended_rendering(const std::string& path, const std::string& label,
                        const std::string& target) {
  auto page = page_js(R"(
    const text = await window.__IVREL__.invoke("read_doc", { path: args.path });
    let id = 0;
    const render = (worker, t, extended) =>
      new Promise((resolve, reject) => {
        const mine = ++id;
        const t0 = performance.now();
        let first = null;
        worker.onmessage = (e) => {
          if (e.data.id !== mine) return;
          if (e.data.type === "failed") return reject(new Error(e.data.message));
          if (e.data.type === "rendered") {
            first = performance.now() - t0;
            if (!e.data.highlighting) resolve({ first, all: first });
          } else if (e.data.type === "highlighted") {
            resolve({ first, all: performance.now() - t0 });
          }
        };
        worker.onerror = (e) => reject(new Error(String(e.message)));
        worker.postMessage({ type: "render", id: mine, text: t, extended });
      });
    const worker = new Worker(args.url, { type: "module" });
    await render(worker, "# warm", false);
    const runs = { off: [], first: [], all: [] };
    for (let i = 0; i < 5; i++) {
      runs.off.push((await render(worker, text, false)).first);
      const on = await render(worker, text, true);
      runs.first.push(on.first);
      runs.all.push(on.all);
    }
    worker.terminate();
    const mid = (a) => a.sort((x, y) => x - y)[a.length >> 1];
    return { off: mid(runs.off), first: mid(runs.first), all: mid(runs.all) };)",
                      {{"path", path}, {"url", worker_url()}}, 600);
  double off = page["off"].get<double>() / 1e3, first = page["first"].get<double>() / 1e3,
         all = page["all"].get<double>() / 1e3;
  row("extended Markdown " + label + ": shown (first answer) vs standard", ms(first), ms(off),
      first / off, target);
  if (all > first)
    row("extended Markdown " + label + ": highlighted answer in vs standard", ms(all), ms(off),
        all / off, "");
}

struct open_timing {
  double total_s;    // dialog answer to the document painted
  double after_s;    // the read's answer (status shows the path) to painted
  double longest_s;  // the longest frame meanwhile
};

// Opens `path` through the Open button (the scripted dialog answers it) and
// follows the page frame by frame until the rendered article is complete and
// one more frame has been painted.
open_timing open_and_paint(const std::string& path, double limit_s) {
  app().dialogs().answer(path);
  auto r = page_js(R"(
    const status = () => document.querySelector(".status-text")?.textContent;
    const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
    const open = [...document.querySelectorAll("button")].find((e) => e.textContent === "Open file…");
    if (!open) throw new Error("no Open file… button");
    const t0 = performance.now();
    open.click();
    let last = t0, longest = 0, answered = null;
    for (;;) {
      const now = await frame();
      longest = Math.max(longest, now - last);
      last = now;
      if (answered === null && status() === args.path) answered = now;
      if (status()?.startsWith("Rendering stopped")) throw new Error(status());
      const a = document.querySelector("article.doc");
      if (answered !== null && a && a.childElementCount > 0 && !a.hasAttribute("aria-busy")) break;
      if (now - t0 > args.limit * 1000) throw new Error(`not painted within ${args.limit} s`);
    }
    const painted = await frame();
    longest = Math.max(longest, painted - last);
    return { total: painted - t0, after: painted - answered, longest };)",
                   {{"path", path}, {"limit", limit_s}}, limit_s + 30);
  return {r["total"].get<double>() / 1e3, r["after"].get<double>() / 1e3,
          r["longest"].get<double>() / 1e3};
}

// Opens `path` `runs` times and reports the medians, and the memory of the
// process tree by process after the first (ghostwriter's is measured in the
// whole-app section).
void opening(const std::string& path, const std::string& label, int runs, double limit_s) {
  std::vector<double> total, after, longest;
  std::map<std::string, long> pss;
  for (int i = 0; i < runs; ++i) {
    // Each open in a fresh page, as the first document after a start.
    app().reload();
    app().pump_for(1.0);
    auto t = open_and_paint(path, limit_s);
    total.push_back(t.total_s);
    after.push_back(t.after_s);
    longest.push_back(t.longest_s);
    if (i == 0) {
      app().pump_for(1.0);
      pss = tree_pss_kib();
    }
  }
  std::string n = " (median of " + std::to_string(runs) + ")";
  row("open " + label + ": dialog answer to painted" + n, ms(median(total)), "-", 0, "");
  row("open " + label + ": read answer to inserted and painted" + n, ms(median(after)), "-", 0, "");
  row("open " + label + ": longest frame of the page meanwhile" + n, ms(median(longest)), "-", 0,
      "");
  long sum = 0;
  for (const auto& [name, kib] : pss) sum += kib;
  row("window PSS with " + label + " open (harness, process tree)", mb(static_cast<double>(sum)),
      "-", 0, "");
  for (const auto& [name, kib] : pss)
    row("window PSS with " + label + " open: " + name, mb(static_cast<double>(kib)), "-", 0, "");
}

// About `size` bytes of a release history as large projects keep one: a raw
// HTML table of the releases, then for each release an anchor, a heading,
// notable changes and a long list of commits, each with links to the commit
// and its pull request.
std::string changelog(std::size_t size) {
  std::string releases = "<table>\n<tr>\n<th>Current</th>\n</tr>\n<tr>\n<td valign=\"top\">\n";
  for (int r = 0; r < 40; ++r)
    releases += "<a href=\"#9." + std::to_string(40 - r) + ".0\">9." + std::to_string(40 - r) +
                ".0</a><br/>\n";
  std::string out = "# Project 9 ChangeLog\n\n<!--lint disable maximum-line-length-->\n\n" +
                    releases + "</td>\n</tr>\n</table>\n\n";
  auto hex = [](unsigned n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%010x", n * 2654435761u);
    return std::string(buf);
  };
  unsigned commit = 1;
  for (int r = 40; out.size() < size; --r) {
    const std::string v = "9." + std::to_string(r) + ".0";
    out += "<a id=\"" + v + "\"></a>\n\n## 2024-05-" + std::to_string(r % 28 + 1) + ", Version " +
           v + " (Current), @releaser\n\n### Notable Changes\n\n" +
           "* **crypto**: the `generateKey()` function takes a *length* now " + "([#" +
           std::to_string(40000 + r) + "](https://github.com/project/project/pull/" +
           std::to_string(40000 + r) + "))\n* **fs**: a faster `readFile` for large files\n\n" +
           "### Commits\n\n";
    for (int c = 0; c < 120; ++c, ++commit) {
      const std::string h = hex(commit);
      const std::string pr = std::to_string(30000 + commit % 9000);
      out += "* \\[[`" + h + "`](https://github.com/project/project/commit/" + h + "c0ffee)] - **" +
             (c % 3 ? "deps" : "test") + "**: update `lib` to " + std::to_string(c % 7) + "." +
             std::to_string(c % 11) + ".0 (A. Contributor) [#" + pr +
             "](https://github.com/project/project/pull/" + pr + ")\n";
    }
    out += "\n";
  }
  return out;
}

// The page's whole pipeline for a document, in the window's engine: the
// render worker's render with the extras (warm median), and the page's
// sanitizing and heading ids as the view inserts it (the preparation's own
// performance entries, median of `runs` opens; a long document is laid out,
// and so prepared, only in the parts near the reader), against the cmark-gfm
// command on the same file.
void pipeline(const std::string& path, const std::string& label, const std::string& target,
              int runs) {
  auto render = page_js(R"(
    const text = await window.__IVREL__.invoke("read_doc", { path: args.path });
    let id = 0;
    const render = (worker, t) =>
      new Promise((resolve, reject) => {
        const mine = ++id;
        worker.onmessage = (e) => {
          if (e.data.id !== mine) return;
          if (e.data.type === "failed") reject(new Error(e.data.message));
          if (e.data.type === "rendered") resolve();
        };
        worker.onerror = (e) => reject(new Error(String(e.message)));
        worker.postMessage({ type: "render", id: mine, text: t, extended: true });
      });
    const worker = new Worker(args.url, { type: "module" });
    await render(worker, text);
    const times = [];
    for (let i = 0; i < 5; i++) {
      const t0 = performance.now();
      await render(worker, text);
      times.push(performance.now() - t0);
    }
    worker.terminate();
    times.sort((a, b) => a - b);
    return times[times.length >> 1];)",
                        {{"path", path}, {"url", worker_url()}}, 300);
  std::vector<double> prepare;
  for (int i = 0; i < runs; ++i) {
    app().reload();
    app().pump_for(1.0);
    (void)open_and_paint(path, 120);
    auto sum = page_js(R"(
      const entries = performance.getEntriesByName("ivrel:prepare");
      if (entries.length === 0) throw new Error("the view measured no preparation");
      return entries.reduce((s, e) => s + e.duration, 0);)");
    prepare.push_back(sum.get<double>() / 1e3);
  }
  std::vector<std::string> cmark = {
      "cmark-gfm", "--unsafe", "-e", "table",     "-e", "strikethrough", "-e", "autolink",
      "-e",        "tasklist", "-e", "footnotes", path};
  std::vector<double> ref;
  (void)run_tool(cmark);
  for (int i = 0; i < 5; ++i) ref.push_back(run_tool(cmark));
  const double r = median(ref), rendered = render.get<double>() / 1e3, prepared = median(prepare);
  row("full pipeline " + label + " (render + extras + sanitize + ids) vs cmark-gfm",
      ms(rendered + prepared), ms(r), (rendered + prepared) / r, target);
  row("full pipeline " + label + ": render with the extras in the worker (median of 5)",
      ms(rendered), ms(r), rendered / r, "");
  row("full pipeline " + label + ": sanitize + ids in the view, of what it lays out (median of " +
          std::to_string(runs) + " opens)",
      ms(prepared), ms(r), prepared / r, "");
}

// Words on one line, no line feed, `size` bytes.
std::string one_line(std::size_t size) {
  static const std::string words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do ";
  std::string text;
  text.reserve(size + words.size());
  while (text.size() < size) text += words;
  text.resize(size);
  return text;
}

// A GFM table of a header and `rows` rows of `cols` short cells.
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

// Opens a document that is hard to lay out, in a fresh page, and follows it
// frame by frame until all of it is in (the raw view of a text, the article of
// Markdown): rows for the time to all in and the longest frame meanwhile (the
// longest the page's thread was held), with what the status said.
void large_document(const ivrel::testing::scratch& dir, const std::string& label,
                    const std::string& name, const std::string& text, double limit_s) {
  const std::string path = dir.file(name, text);
  app().reload();
  app().pump_for(1.0);
  app().dialogs().answer(path);
  auto r = page_js(R"(
    const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
    const open = [...document.querySelectorAll("button")].find((e) => e.textContent === "Open file…");
    const t0 = performance.now();
    open.click();
    let last = t0, longest = 0;
    for (;;) {
      const now = await frame();
      longest = Math.max(longest, now - last);
      last = now;
      const shown = document.querySelector("article.doc, pre.raw");
      if (shown && shown.firstChild && !document.querySelector("[aria-busy]")) break;
      if (now - t0 > args.limit * 1000) throw new Error(`not in within ${args.limit} s`);
    }
    return { total: last - t0, longest, status: document.querySelector(".status-text").textContent };)",
                   {{"limit", limit_s}}, limit_s + 30);
  const std::string status = r["status"].get<std::string>();
  const std::string how = status == path ? "" : " (" + status + ")";
  row("large document " + label + ": open to all in" + how, ms(r["total"].get<double>() / 1e3), "-",
      0, "");
  row("large document " + label + ": longest frame meanwhile", ms(r["longest"].get<double>() / 1e3),
      "-", 0, "ivrel < 500");
}

// Opens `path` in a fresh page and scrolls it as a reader does: forty steps
// down, then the scroll bar dragged to ten places anywhere. Rows for the open
// to its first screen, the longest frame while scrolling (the longest the
// page's thread held a frame back), and the slowest and median time from a
// place reached to its text drawn there; then the PSS of the process tree by
// process with the document open and after it is closed.
void scrolling(const std::string& path, const std::string& label, const std::string& first_target,
               const std::string& stall_target, const std::string& drawn_target) {
  app().reload();
  if (!app().wait_for("[...document.querySelectorAll('button')].some((e) => e.textContent === "
                      "'Open file…')",
                      60))
    throw std::runtime_error("the page did not come back");
  app().pump_for(1.0);
  app().dialogs().answer(path);
  auto r = page_js(R"(
    const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
    const scroller = () => document.querySelector("pre.raw") ?? document.querySelector("main.pane");
    // The text at the middle of the view is laid out there.
    const drawn = () => {
      const box = scroller().getBoundingClientRect();
      const el = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      const chunk = el?.closest(".doc-chunk, .text-chunk");
      return chunk !== null && chunk !== undefined && chunk.firstChild !== null;
    };
    const open = [...document.querySelectorAll("button")].find((e) => e.textContent === "Open file…");
    const t0 = performance.now();
    open.click();
    for (;;) {
      const now = await frame();
      if (document.querySelector("article.doc .doc-chunk, article.doc .text-chunk, pre.raw .text-chunk") && drawn()) break;
      if (now - t0 > 120000) throw new Error("not shown within 120 s");
    }
    const first = (await frame()) - t0;
    while (document.querySelector("[aria-busy]")) await frame();
    await new Promise((r) => setTimeout(r, 500));
    const pane = scroller();
    let last = await frame(), longest = 0;
    const step = async () => {
      const now = await frame();
      longest = Math.max(longest, now - last);
      last = now;
      return now;
    };
    for (let i = 0; i < 40; i++) {
      pane.scrollTop += 400;
      await step();
    }
    const times = [];
    for (const share of [0.1, 0.9, 0.3, 0.7, 0.5, 0.95, 0.05, 0.6, 0.4, 0.8]) {
      const at = performance.now();
      pane.scrollTop = share * (pane.scrollHeight - pane.clientHeight);
      let now = await step();
      while (!drawn() && now - at < 10000) now = await step();
      // The frame that shows it.
      now = await step();
      times.push(now - at);
    }
    times.sort((a, b) => a - b);
    return { first, longest, slowest: times.at(-1), median: times[times.length >> 1] };)",
                   json::object(), 240);
  row("scrolling " + label + ": open to its first screen drawn", ms(r["first"].get<double>() / 1e3),
      "-", 0, first_target);
  row("scrolling " + label + ": longest frame while scrolling by steps and by jumps",
      ms(r["longest"].get<double>() / 1e3), "-", 0, stall_target);
  row("scrolling " + label + ": a place reached by the scroll bar to drawn there, slowest of 10",
      ms(r["slowest"].get<double>() / 1e3), "-", 0, drawn_target);
  row("scrolling " + label + ": a place reached by the scroll bar to drawn there, median of 10",
      ms(r["median"].get<double>() / 1e3), "-", 0, "");
  auto pss_rows = [&](const std::string& when) {
    long sum = 0;
    const auto pss = tree_pss_kib();
    for (const auto& [name, kib] : pss) sum += kib;
    row("window PSS " + when + " (harness, process tree)", mb(static_cast<double>(sum)), "-", 0,
        "");
    for (const auto& [name, kib] : pss)
      row("window PSS " + when + ": " + name, mb(static_cast<double>(kib)), "-", 0, "");
  };
  pss_rows("with " + label + " open");
  reset_window();
  // What the closed document held goes with the next collections.
  app().pump_for(3.0);
  pss_rows("after " + label + " closed");
}

// A billion-laughs SVG: "lol" under nine levels of entities of ten references
// each, some 600 bytes that an XML parser expands to three gigabytes of text.
std::string entity_bomb_svg() {
  std::string svg = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a \"lol\">\n";
  for (char c = 'b'; c <= 'j'; ++c) {
    svg += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) svg += std::string("&") + static_cast<char>(c - 1) + ";";
    svg += "\">\n";
  }
  return svg +
         "]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"40\">"
         "<text y=\"20\">&j;</text></svg>\n";
}

std::string base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

// A flowchart of `edges` edges between 100 nodes.
std::string flowchart(int edges) {
  std::string md = "```mermaid\ngraph TD\n";
  for (int i = 0; i < edges; ++i)
    md += "  N" + std::to_string(i % 100) + " --> N" + std::to_string((i * 37 + 11) % 100) + "\n";
  return md + "```\n";
}

// Opens a document whose one element is hard for the page (an image, a
// formula, a diagram, thousands of highlighted blocks) in a fresh page and
// follows it frame by frame until it has settled (nothing in the article has
// changed for two seconds): the longest frame meanwhile is the longest the
// page's thread was held.
void hostile_element(const ivrel::testing::scratch& dir, const std::string& label,
                     const std::string& name, const std::string& text, double limit_s) {
  const std::string path = dir.file(name, text);
  app().reload();
  app().pump_for(1.0);
  app().dialogs().answer(path);
  auto r = page_js(R"js(
    const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
    const open = [...document.querySelectorAll("button")].find((e) => e.textContent === "Open file…");
    const t0 = performance.now();
    open.click();
    let last = t0, longest = 0, seen = "", since = t0;
    // A diagram still on its way (drawn off the page) is not settled, however long it takes.
    const drawing = "pre.mermaid, figure.ivrel-diagram:not(:has(> img, > figcaption))";
    for (;;) {
      const now = await frame();
      longest = Math.max(longest, now - last);
      last = now;
      const a = document.querySelector("article.doc");
      const state = !a ? "" : [a.getElementsByTagName("*").length, a.textContent.length,
        [...a.querySelectorAll("img")].filter((i) => i.complete).length,
        a.querySelectorAll(".hljs-keyword, figure img, figcaption, [data-placeholder]").length,
        document.querySelector("[aria-busy]") ? 1 : 0].join();
      if (state !== seen) { seen = state; since = now; }
      if (a && a.firstChild && !a.querySelector(drawing) && now - since > 2000) break;
      if (now - t0 > args.limit * 1000) throw new Error(`not settled within ${args.limit} s`);
    }
    return { total: since - t0, longest, status: document.querySelector(".status-text").textContent };)js",
                   {{"limit", limit_s}}, limit_s + 30);
  const std::string status = r["status"].get<std::string>();
  const std::string how = status == path ? "" : " (" + status + ")";
  row("hostile element " + label + ": open to settled" + how, ms(r["total"].get<double>() / 1e3),
      "-", 0, "");
  row("hostile element " + label + ": longest frame meanwhile",
      ms(r["longest"].get<double>() / 1e3), "-", 0, "ivrel < 200");
}

// What the diagram view costs: the process tree's PSS once a page's diagram
// is drawn and the view waits for more, then once the view (and its web
// process) is let go.
void diagram_view_memory(const ivrel::testing::scratch& dir) {
  const std::string path = dir.file("diagram-memory.md", flowchart(40));
  app().reload();
  app().pump_for(1.0);
  app().dialogs().answer(path);
  page_js(R"js(
    [...document.querySelectorAll("button")].find((e) => e.textContent === "Open file…").click();
    const drawn = "article.doc figure.ivrel-diagram > :is(img, figcaption)";
    for (let i = 0; !document.querySelector(drawn); i++) {
      if (i > 6000) throw new Error("no drawing within 60 s");
      await new Promise((r) => setTimeout(r, 10));
    })js");
  app().pump_for(2.0);
  auto total = [] {
    long sum = 0;
    for (const auto& [name, kib] : tree_pss_kib()) sum += kib;
    return sum;
  };
  const int with_processes = ivrel::test::web_processes();
  const long with_view = total();
  const auto by_process = tree_pss_kib();
  // A new start script lets the view go; the window's own options come back after.
  ivrel::shell::diagram_options released;
  released.start_script = "// let go";
  app().shell().set_diagram_options(released);
  app().shell().set_diagram_options(ivrel::shell::diagram_options{});
  app().pump_until([&] { return ivrel::test::web_processes() < with_processes; }, 30);
  app().pump_for(2.0);
  const long without_view = total();
  row("diagram view: window PSS with it (process tree, " + std::to_string(with_processes) +
          " web processes)",
      mb(static_cast<double>(with_view)), "-", 0, "");
  row("diagram view: window PSS once it is let go (" +
          std::to_string(ivrel::test::web_processes()) + " web process)",
      mb(static_cast<double>(without_view)), "-", 0, "");
  row("diagram view: its share of the PSS", mb(static_cast<double>(with_view - without_view)), "-",
      0, "");
  const auto after = tree_pss_kib();
  for (const auto& [name, kib] : by_process) {
    auto it = after.find(name);
    row("diagram view: PSS of " + name + ", with it and once let go", mb(static_cast<double>(kib)),
        mb(static_cast<double>(it == after.end() ? 0 : it->second)), 0, "");
  }
}

// Runs one group of figures; a failure becomes a row saying so and the
// benchmarks go on with the next group.
// IVREL_BENCH_ONLY=WORD runs only the benchmarks whose name holds WORD (a quick look at one).
void attempt(const std::string& what, const std::function<void()>& f) {
  const char* only = std::getenv("IVREL_BENCH_ONLY");
  if (only && *only && what.find(only) == std::string::npos) return;
  try {
    f();
  } catch (const std::exception& e) {
    note(what + ": " + e.what());
    row(what + ": " + e.what(), "not measured", "-", 0, "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SMALL.md LARGE.md HUGE.md\n", argv[0]);
    return 2;
  }
  const std::string small = fs::absolute(argv[1]), large = fs::absolute(argv[2]),
                    huge = fs::absolute(argv[3]);
  try {
    ivrel::testing::scratch dir;
    const std::string tiny = dir.file("tiny.md", "# Hi\n");

    note("starting the window");
    row("harness window: start of the shell to the page loaded", ms(time_it([] { app(); })), "-", 0,
        "");
    // Diagrams under the window's own budget, not the tests' one.
    app().shell().set_diagram_options(ivrel::shell::diagram_options{});
    reset_window();
    app().pump_for(1.0);
    long empty = 0;
    for (const auto& [name, kib] : tree_pss_kib()) empty += kib;
    row("window PSS, empty (harness, process tree)", mb(static_cast<double>(empty)), "-", 0, "");

    note("bridge");
    attempt("bridge round trip", [&] { bridge_round_trip(tiny); });
    attempt("bridge read_doc 1 MB", [&] { bridge_reads(large, "1 MB", ""); });
    attempt("bridge read_doc 10 MB", [&] { bridge_reads(huge, "10 MB", "< 4"); });

    note("rendering");
    attempt("renderMarkdown 1 MB", [&] { rendering(large, "1 MB", "<= 2.5", 4); });
    attempt("renderMarkdown 10 MB", [&] { rendering(huge, "10 MB", "", 2); });

    note("extended Markdown");
    const std::string none = dir.file("none.md", extras_free(1'000'000));
    const std::string extras = dir.file("extras.md", extras_heavy(1'000'000));
    attempt("extended 1 MB",
            [&] { extended_rendering(large, "1 MB benchmark document", "<= 1.3"); });
    attempt("extended none", [&] { extended_rendering(none, "1 MB using none", "<= 1.05"); });
    attempt("extended heavy",
            [&] { extended_rendering(extras, "1 MB using every extra", "<= 1.3"); });

    note("the whole pipeline");
    const std::string log = dir.file("CHANGELOG.md", changelog(1'000'000));
    attempt("pipeline 1 MB changelog", [&] { pipeline(log, "1 MB changelog", "<= 2.5", 3); });
    // IVREL_BENCH_CHANGELOG=FILE measures a real release history the same way.
    if (const char* real = std::getenv("IVREL_BENCH_CHANGELOG"); real && *real)
      attempt("pipeline real changelog",
              [&] { pipeline(fs::absolute(real), fs::path(real).filename().string(), "", 3); });

    note("opening documents in the window");
    attempt("open 5 kB", [&] { opening(small, "5 kB", 5, 30); });
    attempt("open 1 MB", [&] { opening(large, "1 MB", 5, 60); });
    attempt("open 10 MB", [&] { opening(huge, "10 MB", 3, 60); });

    note("scrolling long documents");
    attempt("scrolling 10 MB", [&] { scrolling(huge, "10 MB", "", "ivrel <= 50", ""); });
    std::string text50;
    text50.reserve(50u * 1024 * 1024 + 128);
    for (int i = 0; text50.size() < 50u * 1024 * 1024; ++i)
      text50 += "2027-01-04 12:00:00 INFO worker " + std::to_string(i % 16) + " request " +
                std::to_string(i) + " answered in " + std::to_string(i % 997) + " ms\n";
    const std::string log50 = dir.file("log-50mb.txt", text50);
    text50 = {};
    attempt("scrolling 50 MB text",
            [&] { scrolling(log50, "50 MB text", "ivrel <= 1000", "", "ivrel <= 100"); });

    note("documents hard to lay out (a few minutes)");
    const struct {
      const char* label;
      const char* name;
      std::function<std::string()> make;
    } hard[] = {
        {"1 MB on one line (.txt)", "line-1mb.txt", [] { return one_line(1'000'000); }},
        {"10 MB on one line (.txt)", "line-10mb.txt", [] { return one_line(10'000'000); }},
        {"20,000-column table", "columns.md", [] { return table_md(1, 20'000); }},
        {"10k-row table", "rows.md", [] { return table_md(10'000, 4); }},
        {"1 MB on one line (.md)", "line-1mb.md", [] { return one_line(1'000'000); }},
        {"10 MB on one line (.md)", "line-10mb.md", [] { return one_line(10'000'000); }},
    };
    for (const auto& h : hard)
      attempt(std::string("large document ") + h.label,
              [&] { large_document(dir, h.label, h.name, h.make(), 300); });

    note("elements hard for the page");
    const std::string bomb = entity_bomb_svg();
    dir.file("bomb.svg", bomb);
    std::string code_blocks;
    for (int i = 0; i < 20'000; ++i)
      code_blocks += "```js\nlet a" + std::to_string(i) + " = f(1, 'x'); // c\n```\n\n";
    const struct {
      const char* label;
      const char* name;
      std::string text;
    } hostile[] = {
        {"billion-laughs SVG, local image", "svg-local.md", "![bomb](bomb.svg)\n"},
        {"billion-laughs SVG, data: address", "svg-data.md",
         "![bomb](data:image/svg+xml;base64," + base64(bomb) + ")\n"},
        {"formula of 100,000 letters", "formula.md", "$$\n" + std::string(100'000, 'x') + "\n$$\n"},
        {"formula within the size limits (2,900 letters)", "formula-limit.md",
         "$$\n" + std::string(2'900, 'x') + "\n$$\n"},
        {"490-edge diagram (drawn off the page)", "diagram.md", flowchart(490)},
        {"200-edge diagram (drawn off the page)", "diagram-200.md", flowchart(200)},
        {"40-edge diagram (drawn off the page)", "diagram-40.md", flowchart(40)},
        {"diagram past the size limit (600 edges)", "diagram-limit.md", flowchart(600)},
        {"20,000 highlighted code blocks", "code.md", code_blocks},
    };
    for (const auto& h : hostile)
      attempt(std::string("hostile element ") + h.label,
              [&] { hostile_element(dir, h.label, h.name, h.text, 180); });
    attempt("diagram view memory", [&] { diagram_view_memory(dir); });
  } catch (const std::exception& e) {
    note(e.what());
    return 1;
  }
  return 0;
}
