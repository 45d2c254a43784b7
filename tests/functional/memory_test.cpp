// The window that remembers and says what it holds, in the real window: the
// title naming the open document, the recent list and reopening at start over
// a fresh and a reused profile (the page's storage, kept across a reload as
// across runs), the menu bar's items through the application's own model, and
// printing to PDF through GTK's "Print to File" printer.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

window_app& app() { return window_app::get(); }

std::string title() { return gtk_window_get_title(app().shell().window()); }

bool wait_title(const std::string& want) {
  return app().pump_until([&] { return title() == want; }, 10);
}

GActionGroup* actions() {
  return G_ACTION_GROUP(gtk_window_get_application(app().shell().window()));
}

// The menu bar's items by their labels, "File/Open Recent/..." as a path,
// with the action and target each names: what a person sees and chooses.
struct menu_entry {
  std::string path;
  std::string action;
  GVariant* target;  // owned by the caller's list; may be null
};

void walk(GMenuModel* model, const std::string& prefix, std::vector<menu_entry>& out) {
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    char* label = nullptr;
    g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
    const std::string here = label ? prefix + label : prefix;
    g_free(label);
    if (GMenuModel* sub = g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU)) {
      walk(sub, here + "/", out);
      g_object_unref(sub);
    }
    if (GMenuModel* section = g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION)) {
      walk(section, prefix, out);
      g_object_unref(section);
    }
    char* action = nullptr;
    if (g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &action)) {
      GVariant* target =
          g_menu_model_get_item_attribute_value(model, i, G_MENU_ATTRIBUTE_TARGET, nullptr);
      out.push_back({here, action, target});
      g_free(action);
    }
  }
}

struct menu_bar {
  std::vector<menu_entry> entries;
  menu_bar() {
    GtkApplication* a = gtk_window_get_application(app().shell().window());
    walk(gtk_application_get_menubar(a), "", entries);
  }
  ~menu_bar() {
    for (auto& e : entries)
      if (e.target) g_variant_unref(e.target);
  }
  const menu_entry* find(const std::string& path) const {
    for (const auto& e : entries)
      if (e.path == path) return &e;
    return nullptr;
  }
  std::vector<std::string> under(const std::string& prefix) const {
    std::vector<std::string> paths;
    for (const auto& e : entries)
      if (e.path.rfind(prefix, 0) == 0) paths.push_back(e.path.substr(prefix.size()));
    return paths;
  }
};

// The action's name without its "app." group.
std::string bare(const std::string& action) { return action.substr(action.find('.') + 1); }

bool enabled(const std::string& path) {
  menu_bar bar;
  const menu_entry* e = bar.find(path);
  return e && g_action_group_get_action_enabled(actions(), bare(e->action).c_str());
}

// Chooses the item at `path` as the menu bar would; false when it cannot act.
bool choose(const std::string& path) {
  menu_bar bar;
  const menu_entry* e = bar.find(path);
  if (!e) return false;
  const std::string name = bare(e->action);
  if (!g_action_group_get_action_enabled(actions(), name.c_str())) return false;
  g_action_group_activate_action(actions(), name.c_str(), e->target);
  return true;
}

// Waits until the page has told the host what its items can do after a change.
bool wait_enabled(const std::string& path, bool on) {
  return app().pump_until([&] { return enabled(path) == on; }, 10);
}

// A new run of the window over the same profile: the page starts again with
// what its storage kept. `fresh` empties the storage first.
void restart(bool fresh) {
  if (fresh) app().js("localStorage.clear();");
  app().reload();
  app().pump_for(0.5);
}

json recent_on_empty_screen() {
  return app().js(R"(
    return [...document.querySelectorAll(".empty .recent-item")].map(
      (b) => [b.dataset.kind, b.querySelector(".recent-name").textContent]);)");
}

TEST(window_memory, title_names_the_document_and_marks_unsaved_edits) {
  reset_window();
  scratch dir;
  const auto path = dir.file("guide_v2.md", "# Guide\n");
  ASSERT_TRUE(wait_title("Ivrel")) << title();
  open_through_dialog(path);
  EXPECT_TRUE(wait_title("guide_v2.md — Ivrel")) << title();
  EXPECT_EQ(app().js("return document.title;"), "guide_v2.md — Ivrel");
  click("Raw");
  click("Edit");
  ASSERT_TRUE(wait_editor());
  app().js(std::string(k_editor_view) + R"(
    const view = editorView();
    view.dispatch({ changes: { from: view.state.doc.length, insert: "more\n" } });)");
  EXPECT_TRUE(wait_title("• guide_v2.md — Ivrel")) << title();
  click("Cancel");
  // Cancel over edits asks first; discarding them makes the title clean.
  EXPECT_EQ(answer_question("Discard")[0], "Discard your edits to guide_v2.md?");
  EXPECT_TRUE(wait_title("guide_v2.md — Ivrel")) << title();
  reset_window();
  EXPECT_TRUE(wait_title("Ivrel")) << title();
}

TEST(window_memory, recent_list_and_reopening_over_a_fresh_and_a_reused_profile) {
  reset_window();
  scratch dir;
  const auto a = dir.file("notes/a.md", "# A\n\nalpha\n");
  const auto b = dir.file("notes/b.md", "# B\n");
  const auto gone = dir.file("gone.md", "# Gone\n");

  restart(true);
  // A fresh profile: nothing listed, nothing reopened, reopening on.
  EXPECT_EQ(recent_on_empty_screen(), json::array());
  EXPECT_TRUE(app().js("return document.querySelector('.recent-reopen input').checked;"));
  EXPECT_FALSE(enabled("File/Open Recent/Clear Recent"));

  app().dialogs().answer(dir.at("notes"));
  click("Open folder…");
  ASSERT_TRUE(app().wait_for("document.querySelector('.tree') !== null"));
  open_through_dialog(gone);
  open_through_dialog(b);
  open_through_dialog(a);
  app().js("document.querySelector('.pane').scrollTop = 0;");

  // The same profile in a new run: the folder and the last document reopen.
  restart(false);
  ASSERT_TRUE(wait_status(a)) << status().dump();
  EXPECT_TRUE(app().wait_for("document.querySelector('.tree') !== null"));
  EXPECT_TRUE(wait_title("a.md — Ivrel")) << title();

  // File ▸ Open Recent lists them, latest first (reopened ones too), the folder with a slash.
  ASSERT_TRUE(wait_enabled("File/Open Recent/Clear Recent", true));
  menu_bar bar;
  EXPECT_EQ(bar.under("File/Open Recent/"),
            (std::vector<std::string>{a, dir.at("notes") + "/", b, gone, "Clear Recent"}));

  // Choosing one opens it; one that is gone is dropped with a message.
  ASSERT_TRUE(choose("File/Open Recent/" + b));
  EXPECT_TRUE(wait_status(b)) << status().dump();
  fs::remove(gone);
  ASSERT_TRUE(choose("File/Open Recent/" + gone));
  EXPECT_TRUE(wait_status("gone.md is no longer there — removed from the recent list."))
      << status().dump();
  reset_window();
  EXPECT_EQ(recent_on_empty_screen(),
            json::array({json::array({"doc", "b.md"}), json::array({"doc", "a.md"}),
                         json::array({"folder", "notes"})}));
  app().screenshot("recent-list-dark");
  app().js("document.documentElement.setAttribute('data-theme', 'light');");
  app().screenshot("recent-list-light");
  app().js("document.documentElement.setAttribute('data-theme', 'dark');");

  // The list on the empty screen opens as the menu does.
  app().js("document.querySelector('.empty .recent-item[data-kind=\"doc\"]').click();");
  EXPECT_TRUE(wait_status(b)) << status().dump();

  // Reopening off: a new run starts empty, the list still there.
  reset_window();
  app().js("document.querySelector('.recent-reopen input').click();");
  restart(false);
  EXPECT_EQ(app().js("return document.querySelector('article.doc') === null;"), true);
  EXPECT_EQ(recent_on_empty_screen().size(), 3u);
  app().js("document.querySelector('.recent-reopen input').click();");

  restart(true);
  EXPECT_EQ(recent_on_empty_screen(), json::array());
}

TEST(window_memory, menu_items_act_through_the_menu_model_and_are_disabled_when_they_cannot) {
  reset_window();
  scratch dir;
  const auto path = dir.file("m.md", "# One\n\ntext\n\n## Two\n");
  menu_bar bar;
  // Every menu the window offers, with the page's items among them.
  for (const char* p : {"File/Open…",       "File/Open Folder…",
                        "File/Save",        "File/Generate HTML",
                        "File/Print…",      "File/Close Document",
                        "File/Quit",        "Edit/Find…",
                        "View/Rendered",    "View/Raw",
                        "View/Outline",     "View/Folder Tree",
                        "View/Zoom In",     "View/Zoom Out",
                        "View/Reset Zoom",  "View/Dark",
                        "View/Light",       "View/Extended Markdown",
                        "View/Full Screen", "Go/Back",
                        "Go/Forward",       "Help/Keyboard Shortcuts",
                        "Help/About Ivrel"})
    EXPECT_NE(bar.find(p), nullptr) << p;
  const menu_entry* keys = bar.find("View/Single-Key Navigation");
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->action, "app.single-keys");

  // With no document, what needs one cannot act.
  ASSERT_TRUE(wait_enabled("File/Print…", false));
  for (const char* p : {"File/Save", "File/Generate HTML", "File/Close Document", "Edit/Find…",
                        "View/Raw", "View/Outline", "View/Folder Tree", "Go/Back", "Go/Forward"})
    EXPECT_FALSE(enabled(p)) << p;
  EXPECT_FALSE(choose("Edit/Find…"));

  open_through_dialog(path);
  ASSERT_TRUE(wait_enabled("File/Print…", true));
  EXPECT_FALSE(enabled("File/Save"));
  EXPECT_FALSE(enabled("Go/Back"));  // going between documents is not wired yet

  ASSERT_TRUE(choose("View/Raw"));
  EXPECT_TRUE(app().wait_for("document.querySelector('pre.raw, .raw') !== null"));
  EXPECT_TRUE(app().pump_until(
      [] {
        GVariant* s = g_action_group_get_action_state(actions(), "view");
        const bool raw = s && std::string(g_variant_get_string(s, nullptr)) == "raw";
        if (s) g_variant_unref(s);
        return raw;
      },
      10));
  ASSERT_TRUE(choose("View/Rendered"));
  EXPECT_TRUE(app().wait_for("document.querySelector('article.doc') !== null"));

  ASSERT_TRUE(choose("Edit/Find…"));
  EXPECT_TRUE(app().wait_for("document.activeElement?.className === 'find-field'"));
  app().js(
      "document.querySelector('.find-field').dispatchEvent(new KeyboardEvent('keydown', "
      "{ key: 'Escape', bubbles: true }));");

  ASSERT_TRUE(choose("View/Light"));
  EXPECT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
  ASSERT_TRUE(choose("View/Dark"));
  EXPECT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'dark'"));

  ASSERT_TRUE(choose("View/Zoom In"));
  EXPECT_TRUE(wait_enabled("View/Reset Zoom", true));
  ASSERT_TRUE(choose("View/Reset Zoom"));
  EXPECT_TRUE(wait_enabled("View/Reset Zoom", false));

  for (const auto& [item, which] : {std::pair{"Help/Keyboard Shortcuts", "shortcuts"},
                                    std::pair{"Help/About Ivrel", "about"}}) {
    ASSERT_TRUE(choose(item));
    ASSERT_TRUE(app().wait_for("document.querySelector('.help[role=dialog]') !== null")) << item;
    const std::string shot = std::string("help-") + which;
    app().screenshot(shot + "-dark");
    app().js("document.documentElement.setAttribute('data-theme', 'light');");
    app().screenshot(shot + "-light");
    app().js("document.documentElement.setAttribute('data-theme', 'dark');");
    app().js("document.querySelector('.help-close').click();");
    EXPECT_TRUE(app().wait_for("document.querySelector('.help') === null"));
  }
  EXPECT_TRUE(app().js("return document.querySelector('.help') === null;").get<bool>());

  // What the page may ask of the window stays narrow: a title of its own choosing
  // is refused, and an update naming an item the menu lacks changes nothing.
  const json refused = app().js(R"(
    const tryIt = (name, a) => window.__IVREL__.invoke(name, a).then(() => "ok", (e) => String(e));
    return [await tryIt("shell:window.setTitle", { title: "Chosen" }),
            await tryIt("shell:menu.update", { enabled: { print: false, "no-such": true } }),
            await tryIt("shell:menu.update", { enabled: { print: "yes" } })];)");
  for (const auto& answer : refused) EXPECT_NE(answer, "ok") << refused.dump();
  EXPECT_EQ(title(), "m.md — Ivrel");
  EXPECT_TRUE(enabled("File/Print…"));

  ASSERT_TRUE(choose("File/Close Document"));
  EXPECT_TRUE(app().wait_for("document.querySelector('.empty') !== null"));
  EXPECT_TRUE(wait_enabled("File/Print…", false));
}

TEST(window_memory, prints_the_document_alone_to_pdf) {
  reset_window();
  scratch dir;
  const auto path = dir.file("print.md", "# Printed heading\n\nSome words to print.\n");
  const std::string pdf = dir.at("out.pdf");
  open_through_dialog(path);
  app().shell().print_to_file(pdf);
  ASSERT_TRUE(choose("File/Print…"));
  // Whole once the job has ended: its trailer is the last thing written.
  const bool written = app().pump_until(
      [&] {
        std::ifstream file(pdf, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto end = all.find_last_not_of("\r\n");
        return all.size() > 1000 && end != std::string::npos && end >= 4 &&
               all.compare(end - 4, 5, "%%EOF") == 0;
      },
      60);
  app().shell().print_to_file("");
  ASSERT_TRUE(written);
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  // The document alone: its words, none of the chrome's (poppler's pdftotext reads it back).
  const std::string text_path = dir.at("out.txt");
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + text_path + "'").c_str()), 0);
  const std::string text = dir.read("out.txt");
  EXPECT_NE(text.find("Printed heading"), std::string::npos) << text;
  EXPECT_NE(text.find("Some words to print."), std::string::npos) << text;
  for (const char* chrome : {"Open file", "Rendered", "min read", "Ivrel"})
    EXPECT_EQ(text.find(chrome), std::string::npos) << chrome << " in\n" << text;
}

}  // namespace
}  // namespace ivrel::testing
