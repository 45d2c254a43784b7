// Diagrams drawn off the page, in the real window: the hidden diagram view
// draws, in a web process of its own, what the page's thread could not lay
// out in good time; a drawing that never ends is stopped and answered while
// the page keeps beating; the diagram page reaches none of the app's
// commands, pages or the network; and the view and its process are let go
// when there is nothing to draw.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "harness.h"
#include "page.h"
#include "processes.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

// A flowchart of `edges` edges between 100 nodes, the first labelled `first`.
std::string flowchart(int edges, const std::string& first = "N0") {
  std::string md = "```mermaid\ngraph TD\n  N0[" + first + "]\n";
  for (int i = 0; i < edges; ++i)
    md += "  N" + std::to_string(i % 100) + " --> N" + std::to_string((i * 37 + 11) % 100) + "\n";
  return md + "```\n";
}

// Drawings under a budget no machine comes near, unless a test says otherwise.
shell::diagram_options options(unsigned budget_ms = 120'000, std::string script = "",
                               unsigned idle_ms = 120'000) {
  shell::diagram_options o;
  o.budget_ms = budget_ms;
  o.idle_ms = idle_ms;
  o.start_script = std::move(script);
  return o;
}

// Makes the diagram page's layout never end for a label that says so: the
// measuring of its text spins for good, as a diagram that sends mermaid into
// an endless loop would. An alert (which the host hears of, and refuses)
// says when it has begun.
const char* const k_never_ending = R"(
  for (const [type, name] of [[SVGGraphicsElement, "getBBox"],
                              [SVGTextContentElement, "getComputedTextLength"]]) {
    const real = type.prototype[name];
    type.prototype[name] = function (...args) {
      if ((this.textContent ?? "").includes("never-ending")) {
        alert("never-ending");  // the host hears of it before the spin
        for (;;) {}
      }
      return real.apply(this, args);
    };
  })";

// Each diagram figure of the article: "img" once drawn and loaded, its
// caption when it was not drawn, "pending" while its source is on show.
const char* const k_figures = R"(
  return [...document.querySelectorAll("article.doc figure.ivrel-diagram")].map((f) => {
    const img = f.querySelector(":scope > img");
    if (img) return img.complete && img.naturalWidth > 0 ? "img" : "loading";
    return f.querySelector("figcaption")?.textContent ?? "pending";
  });)";

// Opens `md` as `name` and waits until each of its `figures` diagrams is
// drawn or failed, counting the page's 20 ms beats while one was pending: the
// beats go on only while nothing holds the page's thread. Answers the figures
// (k_figures) and the beats ({pending, longest}); the longest gap between two
// beats is printed for the log.
json open_and_draw(const scratch& dir, const std::string& name, const std::string& md,
                   int figures) {
  reset_window();
  app().js(R"(
    clearInterval(window.__beats);
    window.__beat = { pending: 0, last: performance.now(), longest: 0 };
    window.__beats = setInterval(() => {
      const now = performance.now();
      window.__beat.longest = Math.max(window.__beat.longest, now - window.__beat.last);
      window.__beat.last = now;
      const f = [...document.querySelectorAll("article.doc figure.ivrel-diagram")];
      if (f.some((x) => !x.querySelector(":scope > img, figcaption"))) window.__beat.pending++;
    }, 20);)");
  open_through_dialog(dir.file(name, md));
  EXPECT_TRUE(app().wait_for(
      "(() => { const f = [...document.querySelectorAll('article.doc figure.ivrel-diagram')];"
      " return f.length === " +
          std::to_string(figures) +
          " && f.every((x) => { const i = x.querySelector(':scope > img');"
          " return i ? i.complete : x.querySelector('figcaption'); }); })()",
      120))
      << app().js(k_figures).dump();
  json beats = app().js("clearInterval(window.__beats); return window.__beat;");
  std::printf("%s: the page's longest gap %.0f ms, %d beats while a diagram was pending\n",
              name.c_str(), beats["longest"].get<double>(), beats["pending"].get<int>());
  return {{"figures", app().js(k_figures)}, {"beats", beats}};
}

TEST(diagram_view, a_diagram_past_the_page_limit_is_drawn_off_the_page_in_a_process_of_its_own) {
  // A start script of its own: a view made before is let go at once.
  app().shell().set_diagram_options(options(120'000, "// a process of its own"));
  ASSERT_TRUE(app().pump_until([] { return test::web_processes() == 1; }, 30))
      << test::web_processes() << " web processes";
  scratch dir;
  auto r = open_and_draw(dir, "links.md", "# Links\n\n" + flowchart(200) + "\n" + flowchart(5), 2);
  EXPECT_EQ(r["figures"], json::array({"img", "img"}));
  // The page went on beating while the diagrams were laid out elsewhere: the
  // page itself never loaded mermaid.
  EXPECT_GT(r["beats"]["pending"].get<int>(), 0);
  EXPECT_EQ(app().js("return performance.getEntriesByType('resource')"
                     ".filter((e) => e.name.includes('mermaid')).length;"),
            0);
  ASSERT_NE(app().shell().diagram_view(), nullptr);
  EXPECT_EQ(test::web_processes(), 2);
  app().js("document.querySelector('figure.ivrel-diagram').scrollIntoView();");
  app().screenshot("diagram-view-200-links-dark");
}

TEST(diagram_view, a_drawing_that_never_ends_is_stopped_with_its_reason_and_drawing_goes_on) {
  app().shell().set_diagram_options(options(500, k_never_ending));
  scratch dir;
  auto r = open_and_draw(dir, "endless.md",
                         "```mermaid\ngraph TD\n  A[never-ending] --> B\n```\n\nAfter it.\n", 1);
  EXPECT_EQ(r["figures"],
            json::array({"Diagram not drawn: drawing it took longer than 0.5 seconds"}));
  // The diagram page was held for good, the page was not.
  EXPECT_GT(r["beats"]["pending"].get<int>(), 0);
  EXPECT_EQ(status(), status_is(dir.at("endless.md"), "info"));
  app().screenshot("diagram-view-never-ending-dark");
  // In the other mode it is asked for again, and stopped again (a new caption).
  const auto in_mode = [](const std::string& button, const std::string& theme) {
    app().js("document.querySelector('article.doc figcaption').dataset.before = '';");
    click(button);
    return app().wait_for("document.documentElement.dataset.theme === '" + theme + "'") &&
           app().wait_for(
               "document.querySelector('article.doc figcaption:not([data-before])')?.textContent "
               "=== 'Diagram not drawn: drawing it took longer than 0.5 seconds'",
               60);
  };
  ASSERT_TRUE(in_mode("☀️", "light"));
  app().screenshot("diagram-view-never-ending-light");
  ASSERT_TRUE(in_mode("🌙", "dark"));
  ASSERT_NE(app().shell().diagram_view(), nullptr);
  // Held, so that a view made anew could not take its address.
  auto* view = static_cast<WebKitWebView*>(g_object_ref(app().shell().diagram_view()));

  // The same view draws on in a new process, under a budget no drawing comes near.
  app().shell().set_diagram_options(options(120'000, k_never_ending));
  auto after = open_and_draw(dir, "after.md", flowchart(3) + "\n" + flowchart(3, "B"), 2);
  EXPECT_EQ(after["figures"], json::array({"img", "img"}));
  EXPECT_EQ(app().shell().diagram_view(), view);
  g_object_unref(view);
}

TEST(diagram_view, a_drawing_whose_process_ends_is_answered_and_the_rest_draw_in_a_new_one) {
  // A start script of its own: a view made before is let go at once.
  app().shell().set_diagram_options(options(120'000, std::string(k_never_ending) + "// ends"));
  ASSERT_TRUE(app().pump_until([] { return test::web_processes() == 1; }, 30));
  std::set<int> before;
  for (const auto& p : test::process_tree()) before.insert(p.pid);
  // Told of the alert that the diagram page raises as its drawing begins to spin.
  bool spinning = false;
  const guint dialogs = g_signal_lookup("script-dialog", WEBKIT_TYPE_WEB_VIEW);
  const gulong hook = g_signal_add_emission_hook(
      dialogs, 0,
      +[](GSignalInvocationHint*, guint, const GValue* values, gpointer flag) -> gboolean {
        if (g_value_get_object(&values[0]) == app().shell().diagram_view())
          *static_cast<bool*>(flag) = true;
        return TRUE;
      },
      &spinning, nullptr);
  scratch dir;
  reset_window();
  open_through_dialog(dir.file("ends.md", flowchart(2, "never-ending") + "\n" + flowchart(2)));
  const bool began = app().pump_until([&] { return spinning; }, 60);
  g_signal_remove_emission_hook(dialogs, hook);
  ASSERT_TRUE(began);
  // Another drawing waits behind it (as a second view of the page would ask).
  app().js(R"(
    window.__waiting = window.__IVREL__.invoke("shell:diagram.draw",
        { source: "graph LR; X-->Y", theme: "dark", id: "waiting" })
      .then((svg) => (typeof svg === "string" && svg.includes("<svg") ? "svg" : svg), String);)");
  // The diagram page's process, held in its drawing, ends as a crash would end it.
  int ended = 0;
  for (const auto& p : test::process_tree())
    if (p.name.starts_with("WebKitWebProces") && !before.contains(p.pid)) ended = p.pid;
  ASSERT_NE(ended, 0);
  ASSERT_EQ(kill(ended, SIGKILL), 0);
  EXPECT_TRUE(app().wait_for(
      "document.querySelectorAll('article.doc figure.ivrel-diagram > :is(img, figcaption)')"
      ".length === 2",
      60));
  EXPECT_EQ(
      app().js(k_figures),
      json::array({"Diagram not drawn: the drawing's process ended before it was done", "img"}));
  EXPECT_EQ(app().js("return await window.__waiting;"), "svg");
}

TEST(diagram_view, the_diagram_page_reaches_no_command_no_page_of_the_app_and_no_network) {
  app().shell().set_diagram_options(options());
  scratch dir;
  ASSERT_EQ(open_and_draw(dir, "one.md", flowchart(2), 1)["figures"], json::array({"img"}));
  WebKitWebView* view = app().shell().diagram_view();
  ASSERT_NE(view, nullptr);
  // A local image the page may show, through the image space.
  gsize png_size = 0;
  guchar* png = g_base64_decode(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJg"
      "gg==",
      &png_size);
  const json local = {
      {"local", "/.image/file" +
                    dir.file("local.png", std::string(reinterpret_cast<char*>(png), png_size))}};
  g_free(png);
  const char* const image = R"(
    return await new Promise((done) => {
      const i = new Image();
      i.onload = () => done("loaded");
      i.onerror = () => done("refused");
      i.src = args.local;
    });)";
  ASSERT_EQ(app().js(image, local), "loaded");
  EXPECT_EQ(app().js_in(view, image, local), "refused");
  auto seen = app().js_in(view, R"(
    const fetched = async (address) => {
      try { await fetch(address); return "fetched"; } catch { return "refused"; }
    };
    const loaded = (make) => new Promise((done) => {
      const e = make();
      e.onload = () => done("loaded");
      e.onerror = () => done("refused");
      document.body.append(e);
    });
    const script = (src) => loaded(() => Object.assign(document.createElement("script"), { src }));
    const image = (src) => loaded(() => Object.assign(new Image(), { src }));
    let storage;
    try { storage = window.localStorage === null ? "none" : "some"; } catch { storage = "refused"; }
    return {
      origin: location.origin,
      bridge: typeof window.__IVREL__,
      handler: typeof window.webkit?.messageHandlers?.ivrel,
      appPage: await fetched("ivrel://localhost/index.html"),
      appScript: await script("ivrel://localhost/index.html"),
      web: await fetched("https://example.com/"),
      webImage: await image("https://example.com/a.png"),
      storage,
    };)");
  EXPECT_EQ(seen, (json{{"origin", "ivrel://diagram"},
                        {"bridge", "undefined"},
                        {"handler", "undefined"},
                        {"appPage", "refused"},
                        {"appScript", "refused"},
                        {"web", "refused"},
                        {"webImage", "refused"},
                        {"storage", "none"}}));

  // Neither script nor a click takes it anywhere, nor to the desktop.
  const auto opened = app().opened_uris().size();
  app().js_in(view, R"(
    window.open("https://example.com/");
    const a = Object.assign(document.createElement("a"), { href: "https://example.com/" });
    document.body.append(a);
    a.click();
    location.href = "ivrel://localhost/index.html";)");
  app().pump_for(1.0);
  EXPECT_STREQ(webkit_web_view_get_uri(view), "ivrel://diagram/diagram.html");
  EXPECT_EQ(app().opened_uris().size(), opened);
  EXPECT_EQ(app().js_in(view, "return typeof globalThis.ivrelDiagram?.draw;"), "function");
}

// A diagram prints drawn, its labels kept as text in the PDF, even when the
// print is asked for while it is still being drawn: the print waits for the
// drawing. Here the diagram page holds its drawings until it is released.
TEST(diagram_view, a_diagram_prints_drawn_with_its_document_even_while_being_drawn) {
  app().shell().set_diagram_options(options(120'000, R"(
    // Once the page's script has run, the page seems still loading, and
    // its load event is held back, until released.
    let released = false;
    addEventListener("load", (event) => released || event.stopImmediatePropagation());
    addEventListener("DOMContentLoaded", () =>
      Object.defineProperty(document, "readyState", {
        get: () => (released ? "complete" : "loading"),
      }));
    globalThis.release = () => {
      released = true;
      dispatchEvent(new Event("load"));
    };)"));
  reset_window();
  scratch dir;
  const std::string md =
      "# Printed\n\n```mermaid\ngraph LR\n  A[Alphanode] --> B[Omeganode]\n```\n";
  open_through_dialog(dir.file("print.md", md));
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1') !== null"));
  ASSERT_TRUE(app().pump_until(
      [] {
        WebKitWebView* view = app().shell().diagram_view();
        return view && app().js_in(view, "return typeof globalThis.release;") == "function";
      },
      60));
  ASSERT_EQ(app().js(k_figures), json::array({"pending"}));
  const std::string pdf = dir.at("out.pdf");
  app().shell().print_to_file(pdf);
  g_action_group_activate_action(G_ACTION_GROUP(g_application_get_default()), "print", nullptr);
  app().js_in(app().shell().diagram_view(), "release();");
  // Whole once its trailer's end is written.
  const bool written = app().pump_until(
      [&] {
        std::error_code ec;
        if (!std::filesystem::exists(pdf, ec) || std::filesystem::file_size(pdf, ec) < 1000)
          return false;
        const std::string bytes = dir.read("out.pdf");
        return bytes.find("%%EOF", bytes.size() - 32) != std::string::npos;
      },
      60);
  app().shell().print_to_file("");
  ASSERT_TRUE(written);
  ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + dir.at("out.txt") + "'").c_str()), 0);
  const std::string text = dir.read("out.txt");
  EXPECT_NE(text.find("Printed"), std::string::npos) << text;
  EXPECT_NE(text.find("Alphanode"), std::string::npos) << text;
  EXPECT_NE(text.find("Omeganode"), std::string::npos) << text;
  EXPECT_EQ(text.find("-->"), std::string::npos) << "the source printed:\n" << text;
}

// The preview beside the editor draws through the same diagram view: a
// diagram past the page's own limits is drawn, again in each mode, and again
// as it was edited.
TEST(diagram_view, the_preview_beside_the_editor_draws_off_the_page_in_each_mode_and_after_edits) {
  app().shell().set_diagram_options(options());
  reset_window();
  scratch dir;
  const auto text = [](const std::string& first) {
    return "# Drafted\n\n" + flowchart(200, first) + "\nAfter it.\n";
  };
  open_through_dialog(dir.file("drafted.md", text("Firstlabel")));
  click("Edit");
  ASSERT_TRUE(wait_editor());
  auto* actions = G_ACTION_GROUP(g_application_get_default());
  GVariant* state = g_action_group_get_action_state(actions, "preview-beside");
  if (!g_variant_get_boolean(state))
    g_action_group_activate_action(actions, "preview-beside", nullptr);
  g_variant_unref(state);
  // The preview's drawing, drawn anew (not the one marked before), holding `label`.
  const auto drawn_anew = [](const std::string& label) {
    return app().wait_for(
        "(() => { const i = document.querySelector('article.preview figure.ivrel-diagram > img');"
        " return i !== null && !i.__before && i.complete && i.naturalWidth > 0 &&"
        " decodeURIComponent(i.src).includes(" +
            json(label).dump() + "); })()",
        120);
  };
  const auto mark = [] {
    app().js("document.querySelector('article.preview figure.ivrel-diagram > img').__before = 1;");
  };
  ASSERT_TRUE(drawn_anew("Firstlabel"))
      << app().js("return document.querySelector('article.preview')?.innerHTML.slice(0, 400);");
  EXPECT_EQ(app().js("return performance.getEntriesByType('resource')"
                     ".filter((e) => e.name.includes('mermaid')).length;"),
            0);
  app().screenshot("diagram-view-preview-dark");
  mark();
  click("☀️");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
  EXPECT_TRUE(drawn_anew("Firstlabel"));
  app().screenshot("diagram-view-preview-light");
  mark();
  click("🌙");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'dark'"));
  EXPECT_TRUE(drawn_anew("Firstlabel"));
  mark();
  set_editor_text(text("Editedlabel"));
  EXPECT_TRUE(drawn_anew("Editedlabel"));
  EXPECT_EQ(app().js("return document.querySelectorAll('article.preview figure.ivrel-diagram')"
                     ".length;"),
            1);
  reset_window();
}

TEST(diagram_view, the_view_and_its_process_are_let_go_after_a_while_without_drawings) {
  // A new start script: the view made before is let go at once.
  app().shell().set_diagram_options(options(120'000, "// a view of its own", 300));
  ASSERT_EQ(app().shell().diagram_view(), nullptr);
  ASSERT_TRUE(app().pump_until([] { return test::web_processes() == 1; }, 30))
      << test::web_processes() << " web processes";
  scratch dir;
  EXPECT_EQ(open_and_draw(dir, "first.md", flowchart(2), 1)["figures"], json::array({"img"}));
  // Nothing more to draw: the view goes, and its process ends.
  EXPECT_TRUE(app().pump_until([] { return app().shell().diagram_view() == nullptr; }, 30));
  EXPECT_TRUE(app().pump_until([] { return test::web_processes() == 1; }, 30))
      << test::web_processes() << " web processes";
  // The next diagram makes it again.
  EXPECT_EQ(open_and_draw(dir, "second.md", flowchart(2, "again"), 1)["figures"],
            json::array({"img"}));
}

TEST(diagram_view, the_command_refuses_what_it_cannot_draw_and_holds_only_a_few_waiting) {
  app().shell().set_diagram_options(options(120'000, "// waiting"));
  auto r = app().js(R"(
    const draw = (args) => window.__IVREL__.invoke("shell:diagram.draw", args).then(
      (svg) => (typeof svg === "string" && svg.includes("<svg") ? "svg" : svg), String);
    // All at once, while the diagram page loads: sixteen wait, the rest are refused.
    const burst = await Promise.all(Array.from({ length: 20 }, (_, i) =>
      draw({ source: `graph LR; A${i}-->B`, theme: "dark", id: `q${i}` })));
    const refused = await Promise.all([
      draw({ theme: "dark", id: "a" }),
      draw({ source: "graph LR; A-->B", theme: "blue", id: "a" }),
      draw({ source: "graph LR; A-->B", theme: "dark", id: "1a" }),
      draw({ source: "x".repeat(300 * 1024), theme: "dark", id: "a" }),
      draw({ source: "graph LR; A --> B[broken", theme: "light", id: "a" }),
    ]);
    return { refused, burst };)",
                    json::object(), 120);
  const json& refused = r["refused"];
  EXPECT_EQ(refused[0], "shell:diagram.draw: diagram.draw needs the diagram's source");
  EXPECT_EQ(refused[1], "shell:diagram.draw: diagram.draw needs a theme, \"dark\" or \"light\"");
  EXPECT_EQ(refused[2],
            "shell:diagram.draw: diagram.draw needs an id: a letter, then letters, digits, \"-\" "
            "or \"_\"");
  EXPECT_EQ(refused[3], "shell:diagram.draw: diagram.draw takes a source of at most 256 KiB");
  EXPECT_NE(refused[4].get<std::string>().find("Parse error"), std::string::npos) << refused[4];
  int svgs = 0;
  int waiting = 0;
  for (const auto& answer : r["burst"]) {
    if (answer == "svg") ++svgs;
    if (answer == "too many diagrams are waiting to be drawn") ++waiting;
  }
  EXPECT_EQ(svgs + waiting, 20) << r["burst"].dump();
  EXPECT_EQ(svgs, 16) << r["burst"].dump();
}

}  // namespace
}  // namespace ivrel::testing
