// The real window on the real packaged page: size, bridge, built-in commands,
// drops, content-security policy and navigation.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "harness.h"
#include "version.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

// Drives the running window through app() and compares what the page, the host and GTK each
// report. Script goes in through js() with its arguments as JSON and comes back as JSON; wait_for,
// pump_until and pump_for give the window time for effects that arrive later. invoke() turns a
// rejected bridge call into an ordinary value, so refusals can be compared like answers, while
// post_raw() skips the page's own serializing and sends hand-built text. Results needed by a later
// js() call are kept on window, since constants inside one script body end with it.
window_app& app() { return window_app::get(); }

// Calls the bridge from the page; answers {ok, value} or {ok:false, error}.
json invoke(const std::string& name, const json& args) {
  // The catch keeps a refusal from failing the script itself. typeof is passed along because a
  // thrown string and an Error object could carry the same words, and callers are promised the
  // string.
  return app().js(R"(
    try { return { ok: true, value: await window.__IVREL__.invoke(args.name, args.args) }; }
    catch (e) { return { ok: false, error: e, type: typeof e }; })",
                  {{"name", name}, {"args", args}});
}

TEST(main_window, opens_at_1200_by_800_titled_ivrel_and_keeps_its_minimum) {
  GtkWindow* w = app().shell().window();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(gtk_window_get_title(w), "Ivrel");
  EXPECT_STREQ(gtk_widget_get_name(GTK_WIDGET(w)), "main");
  // The window's icon comes from the app's own resources, not the disk.
  EXPECT_STREQ(gtk_window_get_icon_name(w), "app.ivrel.Ivrel");
  // The icon name above is only a string; this lookup resolves it. GTK answers a missing icon with
  // a fallback image rather than null, so the URI comparison below is what proves the right
  // picture was found.
  GtkIconPaintable* icon = gtk_icon_theme_lookup_icon(
      gtk_icon_theme_get_for_display(gdk_display_get_default()), "app.ivrel.Ivrel", nullptr, 32, 1,
      GTK_TEXT_DIR_LTR, static_cast<GtkIconLookupFlags>(0));
  ASSERT_NE(icon, nullptr);
  GFile* icon_file = gtk_icon_paintable_get_file(icon);
  ASSERT_NE(icon_file, nullptr);
  char* icon_uri = g_file_get_uri(icon_file);
  EXPECT_STREQ(icon_uri, "resource:///app/ivrel/Ivrel/icons/app.ivrel.Ivrel.png");
  // The URI, the file and the paintable are each owned by the caller here, so each is released.
  g_free(icon_uri);
  g_object_unref(icon_file);
  g_object_unref(icon);
  int dw = 0, dh = 0;
  gtk_window_get_default_size(w, &dw, &dh);
  EXPECT_EQ(dw, 1200);
  EXPECT_EQ(dh, 800);
  // The default size is only what the window asks for; innerWidth is what the page was really
  // given.
  EXPECT_EQ(app().js("return window.innerWidth;").get<int>(), 1200);

  // Asking for less than the minimum still gives the view 760 x 480, once
  // the window has taken the new size.
  GtkWidget* view = GTK_WIDGET(app().shell().view());
  gtk_window_set_default_size(w, 300, 200);
  gtk_widget_queue_resize(GTK_WIDGET(w));
  // The new size is applied at a later layout. Without this wait the checks below would read the
  // old 1200 by 800 and pass without having tested the minimum.
  ASSERT_TRUE(app().pump_until([&] { return gtk_widget_get_width(view) < 1200; }, 10));
  EXPECT_GE(gtk_widget_get_width(view), 760);
  EXPECT_GE(gtk_widget_get_height(view), 480);
  // Puts the full size back and waits for the page to see it, so the screenshot and whatever runs
  // next in this window start from 1200 wide.
  gtk_window_set_default_size(w, 1200, 800);
  gtk_widget_queue_resize(GTK_WIDGET(w));
  ASSERT_TRUE(app().pump_until([] { return app().js("return window.innerWidth;") == 1200; }, 10));
  app().screenshot("spine-window");
}

TEST(page_bridge, refuses_unknown_names_and_ill_formed_arguments_with_exact_messages) {
  // Names are matched by case: read_doc exists, READ_DOC does not.
  auto unknown = invoke("READ_DOC", json::object());
  EXPECT_FALSE(unknown["ok"].get<bool>());
  EXPECT_EQ(unknown["error"], "Command READ_DOC not found");
  EXPECT_EQ(unknown["type"], "string");  // a plain message, not an Error object

  // Here the name is known, so the call gets as far as the argument check and the message names
  // the missing key.
  auto missing = invoke("read_doc", json::object());
  EXPECT_FALSE(missing["ok"].get<bool>());
  EXPECT_EQ(missing["error"],
            "invalid args `path` for command `read_doc`: command read_doc missing required key "
            "path");
}

TEST(page_bridge, answers_two_calls_in_flight_each_with_its_own_document) {
  scratch dir;
  auto a = dir.file("a.md", "# first\n");
  auto b = dir.file("b.txt", "second ✓\r\n");
  // Promise.all keeps the order of the calls, not of their completion, so answers handed to the
  // wrong caller would show up swapped. The check mark and the CRLF also show that the text
  // arrives unaltered.
  auto both = app().js(R"(
    const [x, y] = await Promise.all([
      window.__IVREL__.invoke("read_doc", { path: args.a }),
      window.__IVREL__.invoke("read_doc", { path: args.b }),
    ]);
    return [x, y];)",
                       {{"a", a}, {"b", b}});
  EXPECT_EQ(both, json::array({"# first\n", "second ✓\r\n"}));
}

// Posts `args_json` as it stands to the page bridge's message handler (as
// invoke does after JSON.stringify), repeated `depth` times around `inner`
// as nested arrays when `depth` is given; answers {ok, value} or {ok:false, error}.
json post_raw(const std::string& name, const std::string& before, const std::string& after,
              int depth) {
  // Depth 3 gives "[[[]]]" between before and after. Building the text by hand allows nesting that
  // JSON.stringify would refuse. An Error is reduced to its message, because String(e) would put
  // "Error: " in front and break the exact comparisons.
  return app().js(R"(
    const text = args.before + "[".repeat(args.depth) + "]".repeat(args.depth) + args.after;
    try {
      const answer = await window.webkit.messageHandlers.ivrel.postMessage([args.name, text]);
      return { ok: true, value: JSON.parse(answer) };
    } catch (e) { return { ok: false, error: e instanceof Error ? e.message : String(e) }; })",
                  {{"name", name}, {"before", before}, {"after", after}, {"depth", depth}});
}

TEST(page_bridge, arguments_nested_too_deep_answer_an_error_and_the_window_lives_on) {
  scratch dir;
  auto doc = dir.file("still.md", "# still here\n");
  const std::string timeline = dir.path() + "/timeline.jsonl";
  // One call to refuse: before and after are the JSON text on either side of the nested arrays,
  // and error is the exact message expected.
  struct row {
    const char* name;
    std::string before, after;
    const char* error;
  };
  // read_doc gets a path that exists, so only the nesting can be the reason for refusal.
  // json(doc).dump() quotes and escapes the path. The shell: commands word their refusal
  // differently from the others.
  const row rows[] = {
      {"read_doc", R"({"path":)" + json(doc).dump() + R"(,"deep":)", "}",
       "invalid args for command `read_doc`: nested deeper than 64 levels"},
      {"ingest_paths", R"({"paths":)", "}",
       "invalid args for command `ingest_paths`: nested deeper than 64 levels"},
      {"shell:menu.update", R"({"items":)", "}",
       "shell:menu.update: arguments nested deeper than 64 levels"},
      {"shell:timeline.report", R"({"marks":)", "}",
       "shell:timeline.report: arguments nested deeper than 64 levels"},
  };
  // The page's own start is over (it asked for no timeline): the timeline
  // is on from here for these calls alone.
  ASSERT_TRUE(app().wait_for("document.querySelector('.empty') !== null"));
  g_setenv("IVREL_TIMELINE", timeline.c_str(), TRUE);
  for (const auto& r : rows) {
    // 100000 is far past the bound, 65 close to it. The enclosing object counts as a level too: 65
    // arrays make 66 levels, while the 63 sent to read_doc further down make exactly 64 and are
    // accepted.
    for (int depth : {100000, 65}) {
      auto answer = post_raw(r.name, r.before, r.after, depth);
      EXPECT_EQ(answer, json({{"ok", false}, {"error", r.error}})) << r.name << " " << depth;
    }
  }
  // Within the bound the same calls are taken.
  EXPECT_EQ(post_raw("read_doc", R"({"path":)" + json(doc).dump() + R"(,"deep":)", "}", 63),
            json({{"ok", true}, {"value", "# still here\n"}}));
  // The object and the marks array already take two levels, so 62 more reach 64, the deepest
  // accepted.
  EXPECT_EQ(post_raw("shell:timeline.report", R"({"marks":[["painted",1],)", "]}", 62),
            json({{"ok", true}, {"value", nullptr}}));
  // Shows that the accepted report was really written to the timeline file, beyond being answered
  // with null.
  EXPECT_NE(dir.read("timeline.jsonl").find(R"("page":[["painted",1],)"), std::string::npos);
  // The variable is looked at when a report comes in, not just at start, so unsetting it is enough
  // for the next call to be refused.
  g_unsetenv("IVREL_TIMELINE");
  // Without a timeline the report is not taken at all.
  EXPECT_EQ(post_raw("shell:timeline.report", R"({"marks":[["painted",2],)", "]}", 1),
            json({{"ok", false}, {"error", "shell:timeline.report: not available in this run"}}));

  // The page's own invoke of a deep object: the engine's JSON.stringify
  // refuses it before it reaches the host (a RangeError); refused either way.
  auto deep = app().js(R"(
    let v = [];
    for (let i = 0; i < 100000; i++) v = [v];
    try { await window.__IVREL__.invoke("read_doc", { path: args.doc, deep: v }); return "taken"; }
    catch (e) { return String(e); })",
                       {{"doc", doc}});
  EXPECT_NE(deep, "taken");
  // The window and its bridge live on.
  EXPECT_NE(app().shell().window(), nullptr);
  EXPECT_EQ(invoke("read_doc", {{"path", doc}}), json({{"ok", true}, {"value", "# still here\n"}}));
}

TEST(builtin_commands, allow_what_the_grant_holds_and_refuse_the_rest) {
  auto version = invoke("shell:app.version", json::object());
  EXPECT_TRUE(version["ok"].get<bool>());
  EXPECT_EQ(version["value"], k_version);

  // These names are known but not granted, so they answer "not allowed"; the made-up name below
  // answers "not found". The two refusals must stay distinct.
  for (const char* name : {"shell:window.create", "shell:window.setTitle"}) {
    auto refused = invoke(name, {{"label", "second"}});
    EXPECT_FALSE(refused["ok"].get<bool>()) << name;
    EXPECT_NE(refused["error"].get<std::string>().find("not allowed"), std::string::npos)
        << refused.dump();
  }
  auto unknown = invoke("shell:nothing.here", json::object());
  EXPECT_EQ(unknown["error"], "Command shell:nothing.here not found");
}

TEST(file_drop_event, reaches_subscribers_with_paths_and_position) {
  // transformCallback turns the function into a handle that can be sent to the host. The
  // subscription's id is kept on window because unsubscribing happens in a later script.
  app().js(R"(
    window.__drops = [];
    const handler = window.__IVREL__.transformCallback((e) => window.__drops.push(e));
    window.__dropSub = await window.__IVREL__.invoke("shell:event.subscribe",
        { event: "file-drop", target: { kind: "Any" }, handler });)");
  // Hands the drop straight to the shell with no drag involved, so the paths need not exist.
  app().shell().deliver_drop({"/tmp/notes/a.md", "/tmp/notes"}, 40, 60);
  ASSERT_TRUE(app().wait_for("window.__drops.length === 1"));
  auto drop = app().js("return window.__drops[0];");
  EXPECT_EQ(drop["event"], "file-drop");
  EXPECT_EQ(drop["payload"]["paths"], json::array({"/tmp/notes/a.md", "/tmp/notes"}));
  EXPECT_DOUBLE_EQ(drop["payload"]["position"]["x"].get<double>(), 40);
  EXPECT_DOUBLE_EQ(drop["payload"]["position"]["y"].get<double>(), 60);

  // After unsubscribing nothing more arrives.
  app().js(R"(await window.__IVREL__.invoke("shell:event.unsubscribe",
        { event: "file-drop", id: window.__dropSub });)");
  app().shell().deliver_drop({"/tmp/b.md"}, 1, 1);
  // An event that should not come cannot be waited for, so the loop runs for a while and the count
  // must still be 1.
  app().pump_for(0.3);
  EXPECT_EQ(app().js("return window.__drops.length;"), 1);
}

TEST(content_security_policy, stops_inline_scripts_in_the_served_page) {
  // Tries two routes: a script element with inline text, and an onerror attribute. The second can
  // fire only after the image has failed to load, hence the pause before the flag is read.
  auto r = app().js(R"(
    window.__inlineRan = false;
    const violations = [];
    document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
    const s = document.createElement("script");
    s.textContent = "window.__inlineRan = true";
    document.body.appendChild(s);
    const d = document.createElement("div");
    d.innerHTML = '<img src="x" onerror="window.__inlineRan = true">';
    document.body.appendChild(d);
    await new Promise((r) => setTimeout(r, 200));
    d.remove(); s.remove();
    return { ran: window.__inlineRan, violations };)");
  EXPECT_FALSE(r["ran"].get<bool>());
  // The flag staying false could also mean that nothing was attempted; a reported violation shows
  // that the policy stepped in.
  EXPECT_FALSE(r["violations"].empty());
}

TEST(content_security_policy, closes_plugins_a_moved_base_and_form_submissions) {
  // The listener goes in before the markup, so no violation is missed. baseURI is read while the
  // base element is still in the head; read after its removal, it would prove nothing.
  app().js(R"(
    window.__closed = [];
    document.addEventListener("securitypolicyviolation", (e) => window.__closed.push(e.effectiveDirective));
    const box = document.createElement("div");
    box.id = "csp-box";
    box.innerHTML = '<object data="/index.html"></object>' +
      '<form action="https://example.com/take" method="post"><input name="q" value="1"></form>';
    document.body.appendChild(box);
    const base = document.createElement("base");
    base.href = "https://example.com/";
    document.head.appendChild(base);
    window.__base = document.baseURI;
    base.remove();
    box.querySelector("form").submit();)");
  // Violations are reported asynchronously and in no promised order, so this waits until all three
  // directives have been seen.
  ASSERT_TRUE(app().wait_for(
      "['object-src', 'base-uri', 'form-action'].every((d) => window.__closed.includes(d))"))
      << app().js("return window.__closed;").dump();
  EXPECT_EQ(app().js("return window.__base;"), "ivrel://localhost/index.html");
  EXPECT_EQ(app().js("return location.href;"), "ivrel://localhost/index.html");
  app().js("document.getElementById('csp-box').remove();");
}

TEST(navigation, external_links_open_outside_and_the_page_never_leaves) {
  // A plain global does not survive loading a new document, so the marker also catches a reload
  // that ends at the same address.
  app().js("window.__marker = 'still here';");
  // One link of each kind: an outside web address, another address in the page's own scheme, and a
  // local file. window.open covers the popup route.
  app().js(R"(
    for (const href of ["https://example.com/x", "ivrel://localhost/elsewhere", "file:///etc/passwd"]) {
      const a = document.createElement("a");
      a.href = href;
      document.body.appendChild(a);
      a.click();
      a.remove();
    }
    window.open("http://example.org/popup");)");
  app().pump_for(0.8);
  EXPECT_EQ(app().js("return window.__marker;"), "still here");
  EXPECT_EQ(app().js("return location.href;"), "ivrel://localhost/index.html");
  const auto& opened = app().opened_uris();
  EXPECT_NE(std::find(opened.begin(), opened.end(), "https://example.com/x"), opened.end());
  EXPECT_NE(std::find(opened.begin(), opened.end(), "http://example.org/popup"), opened.end());
  // The prefix fits both http and https, so this shows that neither the ivrel: nor the file: link
  // was handed to the outside.
  for (const auto& u : opened) EXPECT_TRUE(u.starts_with("http")) << u;

  // Moves within the page are allowed.
  app().js("location.hash = 'section';");
  app().pump_for(0.2);
  EXPECT_EQ(app().js("return window.__marker;"), "still here");
}

}  // namespace
}  // namespace ivrel::testing

namespace ivrel::testing {
namespace {

TEST(file_drop_event, arrives_from_a_real_drag_by_another_program) {
  scratch dir;
  auto doc = dir.file("dropped.md", "# dropped\n");
  // Subscribes before the drag starts, and counts the page's own drag events to show whether any
  // leak through.
  app().js(R"(
    window.__realDrops = [];
    window.__pageDragEvents = 0;
    for (const t of ["dragenter", "dragover", "drop"])
      window.addEventListener(t, () => window.__pageDragEvents++);
    const handler = window.__IVREL__.transformCallback((e) => window.__realDrops.push(e.payload));
    await window.__IVREL__.invoke("shell:event.subscribe",
        { event: "file-drop", target: { kind: "Any" }, handler });)");
  // Dropped at 600, 400, the middle of a 1200 by 800 window. A file and a folder go together, and
  // their order must be kept.
  ASSERT_TRUE(app().drag_files({doc, dir.path()}, 600, 400));
  ASSERT_TRUE(app().wait_for("window.__realDrops.length === 1", 10));
  auto drop = app().js("return window.__realDrops[0];");
  EXPECT_EQ(drop["paths"], json::array({doc, dir.path()}));
  // The shell keeps the drag to itself: the page saw no drag events.
  EXPECT_EQ(app().js("return window.__pageDragEvents;"), 0);
}

}  // namespace
}  // namespace ivrel::testing
