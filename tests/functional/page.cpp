// Page helpers shared by the functional tests.
#include "page.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace ivrel::testing {

using nlohmann::json;

namespace {

// Runs scripts in the one shared window and reads their results back as JSON, so a test presses
// buttons and checks text much as a reader would. Texts and selectors reach the scripts as `args`
// or as JSON-quoted literals, so quotes and line breaks in them cannot break the script. Window
// state carries over from test to test, which is why tests start with reset_window(). The click
// helpers end their own function on failure, not the calling test.
window_app& app() { return window_app::get(); }

void click_where(const std::string& predicate, const std::string& value,
                 const std::string& scope = "") {
  // `predicate` is spliced in as script source, an expression over the button `e`, while the value
  // and scope travel as data. An empty scope leaves the selector " button", which matches buttons
  // anywhere in the page. Only the first match is clicked, and a disabled one counts as found
  // although its click does nothing.
  bool found = app()
                   .js(R"(
    const b = [...document.querySelectorAll(args.scope + " button")].find((e) => )" +
                           predicate + R"( === args.value);
    if (b) b.click();
    return Boolean(b);)",
                       {{"value", value}, {"scope", scope}})
                   .get<bool>();
  ASSERT_TRUE(found) << "no button " << value << " in '" << scope << "'";
}

}  // namespace

void click(const std::string& label) { click_where("e.textContent", label); }

// The title attribute counts only where data-tip is absent: an empty data-tip still wins.
void click_titled(const std::string& title) { click_where("(e.dataset.tip ?? e.title)", title); }

void click_in(const std::string& scope, const std::string& label) {
  click_where("e.textContent", label, scope);
}

bool real_click(const std::string& selector, int button) {
  // The rectangle is relative to the viewport, so the element is scrolled into view before it is
  // measured. Left 100 and width 40 give x = 120.
  json at = app().js(R"(
    const e = document.querySelector(args.selector);
    if (!e) return null;
    e.scrollIntoView({ block: "center" });
    const r = e.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];)",
                     {{"selector", selector}});
  return at.is_array() && app().click_page(at[0].get<double>(), at[1].get<double>(), button);
}

json status() {
  return app().js(R"(
    return [document.querySelector(".status-text").textContent,
            document.querySelector("footer.status").getAttribute("data-tone")];)");
}

json status_is(const std::string& text, const std::string& tone) {
  return json::array({text, tone});
}

bool wait_status(const std::string& text, double timeout_s) {
  return app().wait_for(
      "document.querySelector('.status-text').textContent === " + json(text).dump(), timeout_s);
}

void open_through_dialog(const std::string& path) {
  // The answer must be in place before the click that asks for it.
  app().dialogs().answer(path);
  click("Open file…");
  // Success is the status line reading the bare path, so a document that ends in a warning needs
  // its own wait.
  ASSERT_TRUE(wait_status(path)) << status().dump();
}

json question() {
  return app().js(R"(
    const d = document.querySelector(".dialog[role=dialog]");
    return d && [d.querySelector(".dialog-title").textContent,
                 d.querySelector(".dialog-text").textContent];)");
}

json answer_question(const std::string& label) {
  // EXPECT, not ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(app().wait_for("document.querySelector('.dialog[role=dialog]')", 10))
      << "no question to answer with " << label;
  // Read before the click, which takes the dialog away.
  json asked = question();
  click_in(".dialog", label);
  EXPECT_TRUE(app().wait_for("!document.querySelector('.dialog[role=dialog]')", 10));
  return asked;
}

const char* const k_editor_view =
    "const editorView = () => document.querySelector('.editor')?.editorView ?? null;\n";

bool wait_editor(double timeout_s) {
  return app().wait_for("document.querySelector('.editor')?.editorView !== undefined", timeout_s);
}

json editor_text() {
  return app().js(std::string(k_editor_view) +
                  "return editorView()?.state.doc.toString() ?? null;");
}

void set_editor_text(const std::string& text) {
  ASSERT_TRUE(wait_editor()) << "no editor";
  // One change spanning 0 to the document's length replaces everything in a single transaction,
  // marked as typing.
  app().js(std::string(k_editor_view) + R"(
    const view = editorView();
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: args.text },
                    userEvent: "input.type" });)",
           {{"text", text}});
}

::testing::AssertionResult editor_becomes(const std::string& text, double timeout_s) {
  if (app().wait_for("document.querySelector('.editor')?.editorView?.state.doc.toString() === " +
                         json(text).dump(),
                     timeout_s))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the editor holds " << editor_text().dump();
}

context_menu_spy::context_menu_spy() {
  // After the shell's own handler, which may already have stopped the menu.
  id_ = g_signal_connect(app().shell().view(), "context-menu",
                         G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu,
                                        WebKitHitTestResult*, gpointer data) -> gboolean {
                           // Each menu adds its own list, so a menu without items still leaves an
                           // empty entry.
                           auto& items = static_cast<context_menu_spy*>(data)->shown.emplace_back();
                           for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next)
                             items.push_back(webkit_context_menu_item_get_stock_action(
                                 WEBKIT_CONTEXT_MENU_ITEM(l->data)));
                           // TRUE tells WebKit the menu is handled, so it is not shown.
                           return TRUE;
                         }),
                         this);
}

// The handler holds `this`, so it must not outlive the spy.
context_menu_spy::~context_menu_spy() { g_signal_handler_disconnect(app().shell().view(), id_); }

// The order matters: an open question goes first, then the edit, the document, the folder search
// and the folder. Steps whose button is absent do nothing, and the 20 ms ticks let the page show
// or remove a dialog between steps.
void reset_window() {
  // Any question is dismissed; edits are discarded when asked.
  app().js(R"(
    const tick = () => new Promise((r) => setTimeout(r, 20));
    const b = (t) => [...document.querySelectorAll("button")].find((e) => e.textContent === t);
    const answer = async (label) => {
      await tick();
      [...document.querySelectorAll(".dialog button")].find((e) => e.textContent === label)?.click();
      await tick();
    };
    await answer("Cancel");
    b("Cancel")?.click();
    await answer("Discard");
    b("Close file")?.click();
    await answer("Discard");
    document.querySelector('.folder-find .tree-ops button')?.click();
    await tick();
    document.querySelector('.tree-ops button[data-tip="Close folder"]')?.click();
    b("Close folder")?.click();)");
}

void wait_drawn() {
  app().js("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));");
}

std::optional<std::string> copy_all(const std::string& selector) {
  // A copy of a long document takes a moment to reach the clipboard: what was
  // there before is a marker to wait past.
  const std::string before = "before the copy";
  gdk_clipboard_set_text(gdk_display_get_clipboard(gdk_display_get_default()), before.c_str());
  if (!real_click(selector) || !app().press_keys({"ctrl+a", "ctrl+c"})) return std::nullopt;
  auto text = app().clipboard_text();
  // At most 300 rounds of 0.1 s, about 30 s.
  for (int i = 0; i < 300 && text == before; ++i) {
    app().pump_for(0.1);
    text = app().clipboard_text();
  }
  app().js("getSelection().removeAllRanges();");
  if (text == before) return std::nullopt;
  return text;
}

// Clearing the old timer first keeps a second call from leaving two running. Gaps include the
// interval itself: ticks at 1000 and 1350 ms give 350, and an idle page stays near 20.
void start_gap_ticker() {
  app().js(R"(
    clearInterval(window.__ticker);
    window.__gaps = { last: performance.now(), max: 0, busyBeats: 0 };
    window.__ticker = setInterval(() => {
      const now = performance.now();
      window.__gaps.max = Math.max(window.__gaps.max, now - window.__gaps.last);
      window.__gaps.last = now;
      if (document.querySelector("[aria-busy]")) window.__gaps.busyBeats++;
    }, 20);)");
}

}  // namespace ivrel::testing
