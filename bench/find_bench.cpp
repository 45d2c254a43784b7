// Find in the real window under Xvfb: how soon the first matches show after
// a query is typed, how long the whole count takes, how long each further
// keystroke holds the page, and the longest the page's thread is held while a
// search runs, on a 1 MB and a 10 MB document in the rendered view; and the
// longest hold while Find in Folder's results stream in from a folder.
//
//   ivrel_find_bench LARGE.md HUGE.md
//
// Prints rows: figure TAB ivrel TAB reference TAB ratio TAB target (see
// bench/table.py); progress and failures go to standard error.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.h"
#include "page.h"

namespace {

namespace fs = std::filesystem;
using ivrel::testing::window_app;
using nlohmann::json;

window_app& app() { return window_app::get(); }

std::string ms(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, v < 10 ? "%.2f ms" : "%.1f ms", v);
  return buf;
}

void row(const std::string& figure, const std::string& ivrel, const std::string& target) {
  std::printf("%s\t%s\t-\t-\t%s\n", figure.c_str(), ivrel.c_str(), target.c_str());
  std::fflush(stdout);
}

void note(const std::string& text) {
  std::fprintf(stderr, "bench: %s\n", text.c_str());
  std::fflush(stderr);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One search in the page, timed there: the query typed a character at a time
// (as a person types, 120 ms apart) into the open find bar. Answers, for the
// first keystroke, the time to the first marks and to the whole count, the
// longest the page's thread was held meanwhile (a 4 ms ticker's longest gap),
// and the longest a later keystroke's input event took.
json search(const std::string& query) {
  return app().js(R"(
    const field = document.querySelector(".find-field");
    const marks = () => CSS.highlights.get("find")?.size ?? 0;
    const count = () => document.querySelector(".find-count").textContent;
    const type = (text) => {
      field.value = text;
      const t0 = performance.now();
      field.dispatchEvent(new Event("input", { bubbles: true }));
      return performance.now() - t0;
    };
    type("");
    await new Promise((r) => setTimeout(r, 300));
    let last = performance.now(), held = 0;
    const ticker = setInterval(() => {
      const now = performance.now();
      held = Math.max(held, now - last);
      last = now;
    }, 4);
    const t0 = performance.now();
    const first = type(args.query[0]);
    let firstMarks = null;
    const busy = () => document.querySelector(".find-count").hasAttribute("aria-busy");
    while (performance.now() - t0 < 60000) {
      if (firstMarks === null && marks() > 0) firstMarks = performance.now() - t0;
      if (firstMarks !== null && !busy()) break;
      await new Promise((r) => setTimeout(r, 0));
    }
    const whole = performance.now() - t0;
    const keys = [];
    for (let i = 2; i <= args.query.length; i++) {
      await new Promise((r) => setTimeout(r, 120));
      keys.push(type(args.query.slice(0, i)));
    }
    await new Promise((r) => setTimeout(r, 500));
    clearInterval(ticker);
    return { first, firstMarks, whole, held, keys: Math.max(...keys), count: count(), marks: marks() };)",
                  {{"query", query}}, 120);
}

void measure(const std::string& path, const std::string& label, const std::string& query) {
  app().reload();
  app().pump_for(1.0);
  app().dialogs().answer(path);
  ivrel::testing::click("Open file…");
  if (!app().wait_for("document.querySelector('article.doc') && "
                      "!document.querySelector('article.doc').hasAttribute('aria-busy') && "
                      "document.querySelector('article.doc').childElementCount > 0",
                      120))
    throw std::runtime_error("the document did not go in");
  app().pump_for(1.0);
  app().js(R"(window.dispatchEvent(new KeyboardEvent("keydown", { key: "f", ctrlKey: true }));)");
  // The same ticker with the bar open and nothing typed, scrolled as a reader
  // would: what the engine alone holds the thread for on this document.
  const double idle = app()
                          .js(R"(
    const pane = document.querySelector(".pane");
    let last = performance.now(), held = 0;
    const ticker = setInterval(() => {
      const now = performance.now();
      held = Math.max(held, now - last);
      last = now;
    }, 4);
    for (let i = 0; i < 10; i++) {
      pane.scrollTop += 600;
      await new Promise((r) => setTimeout(r, 120));
    }
    pane.scrollTop = 0;
    await new Promise((r) => setTimeout(r, 300));
    clearInterval(ticker);
    return held;)",
                              json::object(), 60)
                          .get<double>();
  std::vector<json> runs;
  for (int i = 0; i < 3; ++i) runs.push_back(search(query));
  auto pick = [&](const char* key) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(r[key].get<double>());
    return median(v);
  };
  const std::string n = " (median of 3; \"" + query + "\", " + runs[0]["count"].get<std::string>() +
                        ", " + std::to_string(runs[0]["marks"].get<int>()) + " marked)";
  row("find " + label + ": first keystroke's input event" + n, ms(pick("first")), "");
  const bool huge = label == "10 MB";
  row("find " + label + ": first keystroke to the first marks" + n, ms(pick("firstMarks")),
      huge ? "ivrel <= 30" : "ivrel < 100");
  row("find " + label + ": first keystroke to the whole count" + n, ms(pick("whole")),
      huge ? "ivrel <= 300" : "");
  row("find " + label + ": longest hold of the page's thread while searching" + n, ms(pick("held")),
      "");
  row("find " + label + ": longest later keystroke's input event" + n, ms(pick("keys")), "");
  row("find " + label + ": longest hold of the page's thread scrolling, nothing searched", ms(idle),
      huge ? "ivrel <= 50" : "");
}

// A folder of `docs` documents, each with `lines` lines of which every other
// holds "theme": far more matching lines than the pane shows.
std::string make_folder(int docs, int lines) {
  std::string root = (fs::temp_directory_path() / "ivrel-folder-find-bench").string();
  fs::remove_all(root);
  for (int d = 0; d < docs; ++d) {
    fs::path dir = fs::path(root) / ("part " + std::to_string(d / 100));
    fs::create_directories(dir);
    std::string text;
    for (int l = 0; l < lines; ++l)
      text += l % 2 ? "Some text without it, line " + std::to_string(l) + "\n"
                    : "A line with the theme in it, number " + std::to_string(l) + "\n";
    std::ofstream(dir / ("doc-" + std::to_string(d) + ".md")) << text;
  }
  return root;
}

// Find in Folder over `root`: the query set in the pane's field at once, and
// a 4 ms ticker's longest gap until every result is in (median of 3).
void measure_folder(const std::string& root, int docs) {
  app().reload();
  app().pump_for(1.0);
  app().dialogs().answer(root);
  ivrel::testing::click("Open folder…");
  if (!app().wait_for("document.querySelector('.tree-list') !== null", 60))
    throw std::runtime_error("the folder did not open");
  app().js(
      R"(window.dispatchEvent(new KeyboardEvent("keydown", { key: "F", ctrlKey: true, shiftKey: true }));)");
  if (!app().wait_for("document.querySelector('.ff-field') !== null", 10))
    throw std::runtime_error("the pane did not open");
  std::vector<double> held, whole;
  std::string said;
  for (int i = 0; i < 3; ++i) {
    auto r = app().js(R"(
      const field = document.querySelector(".ff-field");
      const status = () => document.querySelector(".ff-status")?.textContent ?? "";
      field.value = "";
      field.dispatchEvent(new Event("input", { bubbles: true }));
      await new Promise((r) => setTimeout(r, 400));
      let last = performance.now(), held = 0;
      const ticker = setInterval(() => {
        const now = performance.now();
        held = Math.max(held, now - last);
        last = now;
      }, 4);
      const t0 = performance.now();
      field.value = args.query;
      field.dispatchEvent(new Event("input", { bubbles: true }));
      while (performance.now() - t0 < 60000) {
        const s = status();
        if (s.includes("matching") && !s.includes("so far")) break;
        await new Promise((r) => setTimeout(r, 0));
      }
      const whole = performance.now() - t0;
      await new Promise((r) => setTimeout(r, 200));
      clearInterval(ticker);
      return { held, whole, said: status() + " " + (document.querySelector(".ff-more")?.textContent ?? "") };)",
                      {{"query", "theme"}}, 120);
    held.push_back(r["held"].get<double>());
    whole.push_back(r["whole"].get<double>());
    said = r["said"].get<std::string>();
  }
  const std::string n = " (median of 3; " + std::to_string(docs) + " documents; " + said + ")";
  row("Find in Folder: longest hold of the page's thread while the results stream in" + n,
      ms(median(held)), "ivrel <= 50");
  row("Find in Folder: from the query to every result in the pane" + n, ms(median(whole)), "");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LARGE.md HUGE.md\n", argv[0]);
    return 2;
  }
  const std::string large = fs::absolute(argv[1]), huge = fs::absolute(argv[2]);
  try {
    note("starting the window");
    app();
    for (const auto& [path, label] : {std::pair{large, "1 MB"}, std::pair{huge, "10 MB"}}) {
      note("find in " + std::string(label));
      try {
        measure(path, label, "theme");
      } catch (const std::exception& e) {
        note(e.what());
        row(std::string("find ") + label + ": " + e.what(), "not measured", "");
      }
    }
    note("Find in Folder");
    try {
      constexpr int k_docs = 3000;
      measure_folder(make_folder(k_docs, 40), k_docs);
    } catch (const std::exception& e) {
      note(e.what());
      row(std::string("Find in Folder: ") + e.what(), "not measured", "");
    }
  } catch (const std::exception& e) {
    note(e.what());
    return 1;
  }
  return 0;
}
