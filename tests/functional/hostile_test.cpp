// Hostile documents in the real window, through the real open and edit flows:
// none navigates the app, loses an edit, reaches the page's globals or chrome,
// embeds the app, or runs anything in its export.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

// Runs a table of HTML snippets through the application window twice: once as single documents
// with an unsaved edit, once joined into one document that is exported. Both tests open a file
// through the dialog and wait longer than the one-second refreshes in the table. They then compare
// values read from the page by script with what an undisturbed page gives. The window is one
// shared instance, so each test resets it before its first document and again at its end.
window_app& app() { return window_app::get(); }

// The name only labels failures; the html is pasted unescaped into the Markdown text.
struct hostile_case {
  const char* name;
  const char* html;
};

// Each of these acted when a document's HTML reached the page as written.
const hostile_case k_cases[] = {
    {"meta refresh", R"(<meta http-equiv="refresh" content="1">)"},
    {"meta refresh elsewhere",
     R"(<meta http-equiv="refresh" content="1;url=https://example.com/">)"},
    {"meta refresh to the app", R"(<meta http-equiv="refresh" content="1;url=index.html">)"},
    {"frame of the app", R"(<iframe src="ivrel://localhost/index.html"></iframe>)"},
    {"clobbered globals",
     R"(<form name="documentElement"></form><img name="createElement" src="data:,"><a name="body">b</a>)"},
    {"chrome styles",
     "<style>.toolbar button { display: none !important } .status-text::after { content: 'Saved' "
     "}</style>\n<p style=\"position: fixed; inset: 0; z-index: 9\">cover</p>"},
    {"script and handlers",
     R"(<script>window.__ran = 1</script><img src="x.png" onerror="window.__ran = 2"><details open ontoggle="window.__ran = 3"><summary>s</summary></details>)"},
};

// The state the page is in, as far as a hostile document could have changed it.
json page_state() {
  // Missing values become null so that they compare equal to nullptr. Without an article,
  // forbidden is -1, so a view that never rendered cannot pass as one with 0 forbidden elements.
  // Frames are counted in the whole page, not just in the article.
  return app().js(R"(
    const buttons = [...document.querySelectorAll(".toolbar button")];
    const article = document.querySelector("article.doc");
    return {
      href: location.href,
      ran: window.__ran ?? null,
      marker: window.__marker ?? null,
      html: document.documentElement instanceof HTMLHtmlElement,
      create: typeof document.createElement,
      body: document.body instanceof HTMLBodyElement,
      hidden: buttons.filter((b) => b.offsetParent === null).map((b) => b.textContent),
      after: getComputedStyle(document.querySelector(".status-text"), "::after").content,
      frames: document.querySelectorAll("iframe").length,
      forbidden: article ? article.querySelectorAll("script, style, meta, iframe, form, [style]").length : -1,
      last: article ? [...article.querySelectorAll("p")].at(-1)?.textContent ?? null : null,
    };)");
}

TEST(hostile_documents, change_nothing_but_the_article_and_keep_the_edit) {
  scratch dir;
  auto uris_before = app().opened_uris().size();
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.name);
    reset_window();
    // Blank lines around the snippet set it apart from the heading and from the closing paragraph.
    auto path = dir.file("hostile.md", "# Hostile\n\n" + std::string(c.html) + "\n\nText after.\n");
    open_through_dialog(path);
    // An edit in progress, with the hostile HTML in what the rendered view shows.
    click("Raw");
    click("Edit");
    ASSERT_TRUE(wait_editor());
    // The marker lives on window, so a reload loses it even when the address ends up the same, as
    // with the refresh to index.html. The file ends in one newline and the insertion starts with
    // another, which makes a blank line: the new text becomes a paragraph of its own, the last
    // one.
    app().js(std::string(k_editor_view) + R"(
      window.__marker = "kept";
      const view = editorView();
      view.dispatch({ changes: { from: view.state.doc.length, insert: "\nMy unsaved line.\n" } });)");
    click("Rendered");
    ASSERT_TRUE(app().wait_for(
        "[...document.querySelectorAll('article.doc p')].at(-1)?.textContent === 'My unsaved "
        "line.'"));
    // Longer than every refresh delay above.
    app().pump_for(2.5);

    auto state = page_state();
    EXPECT_EQ(state["href"], "ivrel://localhost/index.html");
    EXPECT_EQ(state["ran"], nullptr);
    EXPECT_EQ(state["marker"], "kept");
    // A form named documentElement can shadow the document's property of that name, so the type is
    // checked and not mere presence.
    EXPECT_EQ(state["html"], true);
    EXPECT_EQ(state["create"], "function");
    EXPECT_EQ(state["body"], true);
    EXPECT_EQ(state["hidden"], json::array());
    EXPECT_EQ(state["after"], "none");
    EXPECT_EQ(state["frames"], 0);
    EXPECT_EQ(state["forbidden"], 0);
    // If the editor were still there, the expression would give false, which does not equal the
    // badge text.
    EXPECT_EQ(app().js("return document.querySelector('.editor') === null && "
                       "document.querySelector('.badge')?.textContent;"),
              "editable — Ctrl+S saves");
    // The chrome still works: the theme toggle flips, and flips back.
    click_titled("Switch to light mode");
    EXPECT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
    // Going back to dark also leaves the next case the "Switch to light mode" button it looks for.
    click_titled("Switch to dark mode");
    EXPECT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'dark'"));
  }
  // Compared once after the loop, so a rise does not tell which case caused it.
  EXPECT_EQ(app().opened_uris().size(), uris_before);
  app().screenshot("hostile-document-kept-edit");
  reset_window();
}

TEST(hostile_documents, export_runs_and_loads_nothing_in_a_second_view) {
  reset_window();
  scratch dir;
  std::string text = "# Hostile export\n\n";
  for (const auto& c : k_cases) text += std::string(c.html) + "\n\n";
  text += "<a href=\"#hostile-export\">up</a>\n";
  auto path = dir.file("hostile.md", text);
  open_through_dialog(path);
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1') !== null"));
  std::string out = dir.path() + "/hostile.html";
  // Set before the click, so the answer is ready when the export asks for a path.
  app().dialogs().answer(out);
  click("Generate HTML");
  ASSERT_TRUE(wait_status("HTML written — " + out));
  auto written = dir.read("hostile.html");
  EXPECT_NE(
      written.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"),
      std::string::npos);

  WebKitWebView* view = app().open_second_view("file://" + out);
  app().pump_for(2.5);
  // Style is looked for only inside the body, and meta is not counted, since the export carries
  // its own policy in one.
  auto seen = app().js_in(view, R"(
    return {
      href: location.href,
      ran: window.__ran ?? null,
      forbidden: document.querySelectorAll("script, iframe, form, object, embed, link, body [style], body style").length,
      heading: document.querySelector("h1")?.textContent ?? null,
    };)");
  EXPECT_EQ(seen["href"], "file://" + out);
  EXPECT_EQ(seen["ran"], nullptr);
  EXPECT_EQ(seen["forbidden"], 0);
  // Shows that the document really loaded; a blank page would also have 0 forbidden elements.
  EXPECT_EQ(seen["heading"], "Hostile export");
  gtk_window_destroy(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view))));
  reset_window();
}

}  // namespace
}  // namespace ivrel::testing
