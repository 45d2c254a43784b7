// The editor in the real window under Xvfb: from Edit to the editor showing a
// 10 MB document, each real keystroke to the next frame at 1 and 10 MB, and
// with the preview beside the editor at 1 MB, the preview brought up to date
// after the last keystroke and the longest the page's thread was held while
// typing.
//
//   ivrel_editor_bench LARGE.md HUGE.md
//
// Prints rows: figure TAB ivrel TAB reference TAB ratio TAB target (see
// bench/table.py); progress and failures go to standard error.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_util.h"
#include "harness.h"
#include "page.h"

namespace {

namespace fs = std::filesystem;
using ivrel::testing::window_app;
using nlohmann::json;

window_app& app() { return window_app::get(); }

// Milliseconds as the table shows them.
std::string ms(double v) { return ivrel::bench::ms(v / 1e3); }

void row(const std::string& figure, const std::string& ivrel, const std::string& target) {
  ivrel::bench::row(figure, ivrel, "-", 0, target);
}

void note(const std::string& text) {
  std::fprintf(stderr, "bench: %s\n", text.c_str());
  std::fflush(stderr);
}

using ivrel::bench::median;

// What a person types: words at a steady pace, into the middle of the text.
constexpr const char* k_typed = "the quick brown fox jumps over the lazy dog again ";
// 50 characters: at least 30 keystrokes (the harness types them 40 ms apart).

void choose(const char* action) {
  g_action_group_activate_action(G_ACTION_GROUP(g_application_get_default()), action, nullptr);
}

bool checked(const char* action) {
  GVariant* state =
      g_action_group_get_action_state(G_ACTION_GROUP(g_application_get_default()), action);
  const bool on = state && g_variant_get_boolean(state);
  if (state) g_variant_unref(state);
  return on;
}

void set_toggle(const char* action, bool on) {
  if (checked(action) != on) choose(action);
}

// Opens `path` in a fresh page, in the Raw view, once it is all in.
void open_raw(const std::string& path) {
  app().reload();
  app().pump_for(1.0);
  app().dialogs().answer(path);
  ivrel::testing::click("Open file…");
  if (!app().wait_for(
          "document.querySelector('.status-text')?.textContent === " + json(path).dump(), 120))
    throw std::runtime_error("the document did not open");
  ivrel::testing::click("Raw");
  if (!app().wait_for("document.querySelector('pre.raw') && !document.querySelector('[aria-busy]')",
                      120))
    throw std::runtime_error("the raw text did not go in");
  app().pump_for(0.5);
}

// From the Edit button's click to the first frame after the editor shows the
// text, timed in the page; with `reach`, the pointer comes over the button a
// moment before, as a reader's does.
double edit_to_shown(bool reach = false) {
  if (reach) {
    app().js(R"(
      [...document.querySelectorAll("button")].find((b) => b.textContent === "Edit")
          .dispatchEvent(new PointerEvent("pointerenter"));)");
    app().pump_for(0.3);
  }
  const double t = app()
                       .js(R"(
    const frame = () => new Promise((r) => requestAnimationFrame(() => {
      const c = new MessageChannel();
      c.port1.onmessage = r;
      c.port2.postMessage(0);
    }));
    const edit = [...document.querySelectorAll("button")].find((b) => b.textContent === "Edit");
    const t0 = performance.now();
    edit.click();
    while (!document.querySelector(".editor .cm-line")) await new Promise((r) => setTimeout(r, 1));
    await frame();
    return performance.now() - t0;)",
                           json::object(), 120)
                       .get<double>();
  if (!ivrel::testing::wait_editor(30)) throw std::runtime_error("no editor");
  return t;
}

// The caret at the start of a line of prose near the middle of the text, in
// sight; answers how long after the jump the Markdown in sight was
// highlighted (its parse having come that far), null past 60 s.
json caret_mid_document() {
  json highlighted = app().js(std::string(ivrel::testing::k_editor_view) + R"(
    const view = editorView();
    const doc = view.state.doc;
    let n = doc.lineAt(Math.floor(doc.length / 2)).number;
    while (n < doc.lines && !/^[A-Za-z]/.test(doc.line(n).text)) n++;
    const t0 = performance.now();
    view.dispatch({ selection: { anchor: doc.line(n).from }, scrollIntoView: true });
    view.focus();
    const inSight = () => {
      const box = view.scrollDOM.getBoundingClientRect();
      return [...view.contentDOM.querySelectorAll(".cm-line")].some((line) => {
        const r = line.getBoundingClientRect();
        return r.bottom > box.top && r.top < box.bottom && line.querySelector('[class^="md-"]');
      });
    };
    while (!inSight()) {
      if (performance.now() - t0 > 60000) return null;
      await new Promise((r) => setTimeout(r, 5));
    }
    return performance.now() - t0;)",
                              json::object(), 90);
  app().pump_for(1.0);
  return highlighted;
}

// Starts recording, in the page, each keystroke's time to the next frame
// (from the key's event to the end of the frame after it) and the longest
// gap of a 4 ms ticker; with `preview`, when the preview's article last changed.
void start_recording() {
  app().js(R"(
    const rec = (window.__typing = { frames: [], held: 0, lastKey: 0, previewChanged: 0 });
    const content = document.querySelector(".editor .cm-content");
    rec.onKey = (e) => {
      if (e.key.length !== 1) return;
      // When the page's thread takes the key: what the page can answer for.
      const start = performance.now();
      rec.lastKey = start;
      requestAnimationFrame(() => {
        const c = new MessageChannel();
        c.port1.onmessage = () => rec.frames.push(performance.now() - start);
        c.port2.postMessage(0);
      });
    };
    content.addEventListener("keydown", rec.onKey, true);
    let last = performance.now();
    rec.ticker = setInterval(() => {
      const now = performance.now();
      rec.held = Math.max(rec.held, now - last);
      last = now;
    }, 4);
    const article = document.querySelector("article.preview");
    if (article) {
      rec.observer = new MutationObserver(() => (rec.previewChanged = performance.now()));
      rec.observer.observe(article, { childList: true, subtree: true, characterData: true });
    })");
}

// Stops recording once the typing is in (and, with the preview, shown there);
// answers what was recorded.
json stop_recording() {
  const std::string typed = std::string(k_typed).substr(0, std::string(k_typed).size() - 1);
  if (!app().wait_for(std::string("(() => { ") + ivrel::testing::k_editor_view +
                          "return editorView().state.doc.toString().includes(" +
                          json(typed).dump() + "); })()",
                      30))
    throw std::runtime_error("the editor does not hold what was typed");
  app().wait_for(
      "!document.querySelector('article.preview') || "
      "document.querySelector('article.preview').textContent.includes(" +
          json(typed).dump() + ")",
      30);
  return app().js(R"(
    const rec = window.__typing;
    await new Promise((r) => setTimeout(r, 1000));
    clearInterval(rec.ticker);
    rec.observer?.disconnect();
    document.querySelector(".editor .cm-content").removeEventListener("keydown", rec.onKey, true);
    return { frames: rec.frames, held: rec.held, lastKey: rec.lastKey,
             previewChanged: rec.previewChanged };)",
                  json::object(), 60);
}

// Types `k_typed` with real keys; answers the recording.
json type_and_record() {
  start_recording();
  if (!app().type_text(k_typed)) throw std::runtime_error("the keys could not be typed");
  return stop_recording();
}

// What a keystroke's time goes to, at the caret the typing left: the editor's
// new state (its Markdown parse takes the most), its view's update, and the
// frame after. Medians of 20 changes made as typing makes them, in the page.
void breakdown(const std::string& label) {
  json t = app().js(std::string(ivrel::testing::k_editor_view) + R"(
    const view = editorView();
    const frame = () => new Promise((r) => requestAnimationFrame(() => {
      const c = new MessageChannel();
      c.port1.onmessage = r;
      c.port2.postMessage(0);
    }));
    const parts = { state: [], view: [], frame: [] };
    for (let i = 0; i < 20; i++) {
      const at = view.state.selection.main.head;
      const t0 = performance.now();
      const tr = view.state.update({ changes: { from: at, insert: "x" },
                                     selection: { anchor: at + 1 }, userEvent: "input.type" });
      void tr.state;
      const t1 = performance.now();
      view.update([tr]);
      const t2 = performance.now();
      await frame();
      parts.state.push(t1 - t0);
      parts.view.push(t2 - t1);
      parts.frame.push(performance.now() - t2);
      await new Promise((r) => setTimeout(r, 60));
    }
    const median = (a) => a.sort((x, y) => x - y)[a.length >> 1];
    return [median(parts.state), median(parts.view), median(parts.frame)];)",
                    json::object(), 120);
  const std::string n = " (median of 20 changes as typed)";
  row("editor " + label + ": a keystroke's new state, the Markdown parse mostly" + n,
      ms(t[0].get<double>()), "");
  row("editor " + label + ": a keystroke's view update" + n, ms(t[1].get<double>()), "");
  row("editor " + label + ": the frame after it" + n, ms(t[2].get<double>()), "");
}

void keystrokes(const std::string& path, const std::string& label, const char* median_target,
                const char* worst_target) {
  open_raw(path);
  const double first = edit_to_shown(label == "10 MB");
  if (label == "10 MB") {
    row("editor " + label +
            ": Edit to the editor showing the text, first edit (the chunk loaded as the pointer "
            "reached the button, 300 ms before)",
        ms(first), "ivrel <= 150");
    std::vector<double> again;
    for (int i = 0; i < 3; ++i) {
      ivrel::testing::click("Cancel");
      if (!app().wait_for("document.querySelector('.editor') === null", 30))
        throw std::runtime_error("the editor did not close");
      app().pump_for(0.5);
      again.push_back(edit_to_shown());
    }
    row("editor " + label + ": Edit to the editor showing the text, again (median of 3)",
        ms(median(again)), "ivrel <= 150");
  }
  const json highlighted = caret_mid_document();
  row("editor " + label + ": a jump to the middle to the Markdown in sight highlighted",
      highlighted.is_number() ? ms(highlighted.get<double>()) : "not within 60 s", "");
  json rec = type_and_record();
  std::vector<double> frames = rec["frames"].get<std::vector<double>>();
  if (frames.size() < 30) throw std::runtime_error("fewer than 30 keystrokes were seen");
  const std::string n = " (" + std::to_string(frames.size()) + " keystrokes mid-document)";
  row("editor " + label + ": keystroke to the next frame, median" + n, ms(median(frames)),
      median_target);
  row("editor " + label + ": keystroke to the next frame, worst" + n,
      ms(*std::max_element(frames.begin(), frames.end())), worst_target);
  row("editor " + label + ": longest hold of the page's thread while typing", ms(rec["held"]), "");
  breakdown(label);
  ivrel::testing::reset_window();
}

void preview_beside(const std::string& path) {
  open_raw(path);
  set_toggle("preview-beside", true);
  edit_to_shown();
  if (!app().wait_for("document.querySelectorAll('article.preview > [data-line]').length > 100",
                      120))
    throw std::runtime_error("the preview did not show");
  app().pump_for(2.0);
  caret_mid_document();
  json rec = type_and_record();
  // The preview holds the whole typed text once its last change is in.
  const bool in = app()
                      .js(R"(
    return document.querySelector("article.preview").textContent.includes(args.typed.trim());)",
                          {{"typed", k_typed}})
                      .get<bool>();
  if (!in) throw std::runtime_error("the preview does not show what was typed");
  std::vector<double> frames = rec["frames"].get<std::vector<double>>();
  const double after = rec["previewChanged"].get<double>() - rec["lastKey"].get<double>();
  const std::string n = " (" + std::to_string(frames.size()) + " keystrokes mid-document)";
  row("editor 1 MB with the preview beside: the preview up to date after the last keystroke" + n,
      ms(after), "ivrel <= 150");
  row("editor 1 MB with the preview beside: longest hold of the page's thread while typing" + n,
      ms(rec["held"]), "ivrel <= 50");
  row("editor 1 MB with the preview beside: keystroke to the next frame, median" + n,
      ms(median(frames)), "ivrel <= 16");
  set_toggle("preview-beside", false);
  ivrel::testing::reset_window();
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
    const struct {
      std::string path, label;
      const char *median, *worst;
    } sizes[] = {{large, "1 MB", "ivrel <= 16", "ivrel <= 50"},
                 {huge, "10 MB", "ivrel <= 33", "ivrel <= 150"}};
    for (const auto& s : sizes) {
      note("typing into " + s.label);
      try {
        keystrokes(s.path, s.label, s.median, s.worst);
      } catch (const std::exception& e) {
        note(e.what());
        row("editor " + s.label + ": " + e.what(), "not measured", "");
      }
    }
    note("typing beside the preview");
    try {
      preview_beside(large);
    } catch (const std::exception& e) {
      note(e.what());
      row(std::string("editor 1 MB with the preview beside: ") + e.what(), "not measured", "");
    }
  } catch (const std::exception& e) {
    note(e.what());
    return 1;
  }
  return 0;
}
