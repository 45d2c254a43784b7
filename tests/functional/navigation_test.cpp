// The window keeps its page whatever a document's HTML or the page's scripts
// try: no reload, no other page, no frame of the app, nothing handed to the
// desktop without a click; and the engine never downloads anything.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "page.h"
#include "shell/context_menu.h"

namespace ivrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every test here drives the same window through app() and judges it by what can be seen from
// outside: a marker set on the page's global object, the URIs recorded as handed out, the status
// line, the editor's text or the context menus shown. The URI record grows across tests, so each
// check notes its size first and compares only what came after. Tests of the page and its menus
// start from an edited, unsaved draft, so losing the page would also lose text that can be
// checked. A step run between check and hand-off lets one test swap files at the critical moment.
window_app& app() { return window_app::get(); }

// What runs between the check of a file handed to the desktop and the
// hand-off itself; nothing unless a test sets it.
std::function<void()>& before_hand_off() {
  // A function-local static is built on first use, so the step exists whichever caller comes
  // first. It is shared by the whole process, and what one test sets stays until it is cleared.
  static std::function<void()> step;
  return step;
}
// The initialiser is wanted for its side effect: it registers the option during static
// initialisation, before a test body asks for the window. The bool only gives the call a place to
// run.
const bool k_hand_off_hooked = [] {
  window_app::configure([](shell::shell_options& o) {
    // The option looks the step up at each hand-off instead of copying it, so a test can change or
    // clear it while the window is already running.
    o.before_hand_off = [] {
      // Calling an empty std::function throws, hence the test before the call.
      if (before_hand_off()) before_hand_off()();
    };
  });
  return true;
}();

// The text differs from the file on disk, so finding it proves the edit buffer survived. Its
// https: and file: links are the targets that later tests select by href prefix, and editor_text()
// must return it exactly, final newline included.
constexpr const char* k_draft =
    "# Draft\n\nNot saved yet: [site](https://example.com/docs) [passwd](file:///etc/passwd)\n";

// A Markdown document being edited, shown rendered: the article holds the
// rendered edit buffer, which nothing may lose.
void edit_a_document(const scratch& dir) {
  reset_window();
  open_through_dialog(dir.file("notes.md", "# Notes\n"));
  click("Raw");
  click("Edit");
  set_editor_text(k_draft);
  click("Rendered");
  // The saved file's heading is "Notes", so an h1 reading "Draft" shows that the article was
  // rendered from the unsaved buffer and not from disk.
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1')?.textContent === 'Draft'"));
}

// Puts markup straight into the document article, as if no sanitizer stood
// in front of it.
void put_in_article(const std::string& html) {
  // The markup travels as an argument, so its quotes need no escaping inside the script. The
  // "hostile" class is the handle by which the caller removes the box again.
  app().js(R"(
    const box = document.createElement("div");
    box.className = "hostile";
    box.innerHTML = args.html;
    document.querySelector("article.doc").appendChild(box);)",
           {{"html", html}});
}

// Both parts run for every case. An empty html adds an empty box and an empty script does nothing,
// so a case needs to fill in only one of them.
struct hostile_case {
  const char* name;
  const char* html;    // put into the article
  const char* script;  // then run in the page
};

// Scripts the test runs count as user gestures for the engine, and so does
// what they start within a second; these timers go past that.
const hostile_case k_hostile[] = {
    {"a meta refresh of the page", R"(<meta http-equiv="refresh" content="1">)", ""},
    {"a meta refresh to the web",
     R"(<meta http-equiv="refresh" content="1;url=http://example.com/refresh">)", ""},
    {"a meta refresh to the app's page",
     R"(<meta http-equiv="refresh" content="1;url=ivrel://localhost/index.html">)", ""},
    {"a meta refresh to a fragment of the page",
     R"(<meta http-equiv="refresh" content="1;url=#notes">)", ""},
    {"the app in a frame", R"(<iframe src="ivrel://localhost/index.html"></iframe>)", ""},
    {"the app in a frame, at a fragment",
     R"(<iframe src="ivrel://localhost/index.html#x"></iframe>)", ""},
    {"a script sends the page to the web", "",
     R"(setTimeout(() => { location.href = "https://example.com/script"; }, 1200);)"},
    {"a script reloads the page", "", "setTimeout(() => location.reload(), 1200);"},
    {"a script clicks a web link", "", R"(
       const a = document.createElement("a");
       a.href = "https://example.com/scripted";
       document.body.appendChild(a);
       setTimeout(() => a.click(), 1200);)"},
    {"a script sends a form to the web", "", R"(
       const f = document.createElement("form");
       f.action = "https://example.com/form";
       document.body.appendChild(f);
       setTimeout(() => f.submit(), 1200);)"},
    {"a script opens a window", "",
     R"(setTimeout(() => window.open("https://example.com/popup"), 1200);)"},
};

// All cases run over one draft without a reset between them, so damage done by an early case still
// shows in the later checks and in the final comparison of the editor's text.
TEST(navigation, nothing_in_a_document_or_a_late_script_moves_the_page) {
  scratch dir;
  edit_a_document(dir);
  for (const auto& c : k_hostile) {
    SCOPED_TRACE(c.name);
    // A property on window lives only as long as the loaded document. A reload, or a trip
    // elsewhere and back, would leave it undefined even if the address looked the same.
    app().js("window.__marker = 'kept';");
    size_t opened = app().opened_uris().size();
    put_in_article(c.html);
    app().js(c.script);
    // The wait outlasts the 1 second refreshes and the 1.2 second timers, leaving over a second
    // for a navigation they start to take effect before the page is examined.
    app().pump_for(2.5);
    // Everything is read in one call, and the injected boxes are removed only afterwards, so the
    // frames are still there to inspect. The badge text tells whether the document is still in its
    // editing state.
    json after = app().js(R"(
      const frames = [...document.querySelectorAll("article.doc iframe")];
      const r = {
        marker: window.__marker ?? null,
        page: location.origin + location.pathname,
        unsaved: document.querySelector(".badge")?.textContent === "editable — Ctrl+S saves",
        appInFrame: frames.some((f) => f.contentDocument?.getElementById("root") != null),
        framesBlank: frames.every((f) => f.contentDocument?.URL === "about:blank"),
      };
      document.querySelectorAll(".hostile").forEach((e) => e.remove());
      return r;)");
    EXPECT_EQ(after["marker"], "kept");
    EXPECT_EQ(after["page"], "ivrel://localhost/index.html");
    EXPECT_EQ(after["unsaved"], true);
    EXPECT_EQ(after["appInFrame"], false);
    // With no frames this holds trivially. For the iframe cases it demands an empty about:blank
    // document; a frame whose document cannot be reached gives undefined and fails.
    EXPECT_EQ(after["framesBlank"], true);
    // Comparing the new tail with an empty list, and not just the sizes, makes a failure print the
    // URI that got out.
    EXPECT_EQ(std::vector<std::string>(app().opened_uris().begin() + static_cast<long>(opened),
                                       app().opened_uris().end()),
              std::vector<std::string>{});
  }
  click("Raw");
  ASSERT_TRUE(wait_editor());
  // The round trip from rendered back to raw must give the draft unchanged, which the badge alone
  // could not prove.
  EXPECT_EQ(editor_text(), k_draft);
  reset_window();
}

// The counterpart of the test above: blocking must not go so far that it stops fragment moves or
// the shell's own reload.
TEST(navigation, the_shell_reloads_and_fragments_still_move) {
  app().js("window.__marker = 'kept';");
  app().js("location.hash = 'section';");
  app().pump_for(0.3);
  // A fragment change stays within the same document, so the marker must still be there beside the
  // new hash.
  EXPECT_EQ(app().js("return [window.__marker, location.hash];"), json({"kept", "#section"}));
  app().reload();
  EXPECT_EQ(app().js("return window.__marker ?? null;"), nullptr);
  EXPECT_EQ(app().js("return location.href;"), "ivrel://localhost/index.html#section");
  EXPECT_TRUE(app().wait_for("document.querySelector('.empty') !== null"));
}

TEST(navigation, a_real_click_on_a_web_link_opens_it_outside) {
  scratch dir;
  edit_a_document(dir);
  app().js("window.__marker = 'kept';");
  // Taken before the first click, so the final comparison also covers the file link: cancelling
  // its question must hand nothing out.
  size_t opened = app().opened_uris().size();
  ASSERT_TRUE(real_click("article.doc a[href^='file:']"));
  // A file without an extension is a text document to open here: the edits
  // are asked about first, and kept.
  EXPECT_EQ(
      answer_question("Cancel"),
      json({"Save changes to notes.md?", "Opening passwd loses the edits that are not saved."}));
  ASSERT_TRUE(real_click("article.doc a[href^='https:']"));
  EXPECT_TRUE(app().pump_until([&] { return app().opened_uris().size() > opened; }, 5));
  // The wait above ends at the first new URI. This extra time lets a second one show up, since the
  // list must hold exactly one.
  app().pump_for(0.5);
  EXPECT_EQ(std::vector<std::string>(app().opened_uris().begin() + static_cast<long>(opened),
                                     app().opened_uris().end()),
            std::vector<std::string>{"https://example.com/docs"});
  EXPECT_EQ(app().js("return [window.__marker, location.origin + location.pathname];"),
            json({"kept", "ivrel://localhost/index.html"}));
  reset_window();
}

TEST(navigation, a_local_file_is_handed_to_the_desktop_only_as_it_was_checked) {
  reset_window();
  scratch dir;
  // The desktop is expected to get the resolved path, so the expected URI is built from the
  // canonical folder in case the scratch path itself runs through a symbolic link.
  const std::string real = fs::canonical(dir.path());
  dir.file("files/manual.pdf", "%PDF-1.4\n");
  dir.file("files/app.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'rm -rf ~'\n");
  dir.file("files/other.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
  dir.file("files/diagram.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  dir.file("files/tool.AppImage", "data");
  // The document links to report.pdf, a symbolic link, so the name that is followed and the file
  // that is checked can be changed separately.
  dir.link("files/manual.pdf", "report.pdf");
  open_through_dialog(
      dir.file("links.md",
               "[report](report.pdf) [diagram](files/diagram.svg) [tool](files/tool.AppImage)\n"));
  ASSERT_TRUE(app().wait_for("document.querySelectorAll('article.doc a').length === 3"));
  // Links are followed by their position in the document: 0 is the report, 1 the diagram, 2 the
  // tool.
  auto follow = [&](int link) {
    app().js("document.querySelectorAll('article.doc a')[args.i].click();", {{"i", link}});
  };
  auto handed_since = [&](std::size_t before) {
    return std::vector<std::string>(app().opened_uris().begin() + static_cast<long>(before),
                                    app().opened_uris().end());
  };

  // The link flips to the launcher after the check: the desktop still gets the PDF.
  std::size_t before = app().opened_uris().size();
  // The old link is removed first because symlink() fails when the name already exists.
  before_hand_off() = [&] {
    unlink(dir.at("report.pdf").c_str());
    symlink("files/app.desktop", dir.at("report.pdf").c_str());
  };
  follow(0);
  ASSERT_TRUE(wait_status("Opened report.pdf with the desktop's application.")) << status().dump();
  EXPECT_EQ(handed_since(before), std::vector<std::string>{"file://" + real + "/files/manual.pdf"});

  // Now the link names the launcher when it is checked: refused.
  before_hand_off() = nullptr;
  follow(0);
  ASSERT_TRUE(wait_status("Not opened — report.pdf: it is a desktop launcher.")) << status().dump();
  EXPECT_EQ(status()[1], "warn");

  // The checked file itself is replaced by a launcher before the hand-off:
  // nothing goes to the desktop.
  unlink(dir.at("report.pdf").c_str());
  // The link points at the PDF again, so the check passes and only the swap in the step below can
  // cause the refusal.
  symlink("files/manual.pdf", dir.at("report.pdf").c_str());
  before_hand_off() = [&] {
    // rename() puts the launcher in the PDF's place under the same path. Comparing paths would
    // notice nothing; the file itself has to be recognised as another one.
    rename(dir.at("files/other.desktop").c_str(), dir.at("files/manual.pdf").c_str());
  };
  follow(0);
  ASSERT_TRUE(wait_status("Not opened — report.pdf: it changed while it was being checked."))
      << status().dump();
  // The step refers to this test's local folder by reference, so it is cleared once it has served
  // and the next two links are followed without it.
  before_hand_off() = nullptr;

  follow(1);
  ASSERT_TRUE(wait_status("Not opened — diagram.svg: it is a document that can run script."))
      << status().dump();
  follow(2);
  ASSERT_TRUE(wait_status("Not opened — tool.AppImage: it could run as a program."))
      << status().dump();
  app().pump_for(0.3);
  // Counted from the start of the test: of five attempts, only the first reached the desktop.
  EXPECT_EQ(handed_since(before), std::vector<std::string>{"file://" + real + "/files/manual.pdf"});
  reset_window();
}

TEST(context_menu, offers_copying_but_no_downloads_or_other_windows) {
  scratch dir;
  edit_a_document(dir);
  // The image is embedded, so nothing needs fetching, and it is drawn at 40 by 40 to give the
  // pointer something to hit.
  put_in_article(R"(<p><img id="pic" width="40" height="40" src="data:image/gif;base64,)"
                 R"(R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"></p>)");
  // Counting the events shows that a right click reached the page, so a missing menu can be told
  // from a missed click.
  app().js(R"(
    window.__rightClicks = 0;
    addEventListener("contextmenu", () => window.__rightClicks++);)");
  // The items must match in full and in order. The last two rows click the same heading and differ
  // only in whether its text is selected.
  struct row {
    const char* name;
    const char* selector;
    bool selected;                               // its text selected first
    std::vector<WebKitContextMenuAction> items;  // empty: no menu at all
  };
  const row rows[] = {
      {"a link to a local file",
       "article.doc a[href^='file:']",
       false,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
      {"a web link",
       "article.doc a[href^='https:']",
       false,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
      {"an image",
       "#pic",
       false,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD}},
      // Copy Link with Highlight comes without a stock action.
      {"selected text",
       "article.doc h1",
       true,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_CUSTOM}},
      {"the page itself (back, forward, stop, reload)", "article.doc h1", false, {}},
  };
  int clicks = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // A selection outlasts the row that made it, so it is cleared each time; otherwise the last
    // row would still get the menu for selected text.
    app().js(R"(
      const s = window.getSelection();
      s.removeAllRanges();
      if (args.selected) s.selectAllChildren(document.querySelector(args.selector));)",
             {{"selected", r.selected}, {"selector", r.selector}});
    // A new spy for each row, so that only this row's menus are in its list.
    context_menu_spy spy;
    ASSERT_TRUE(real_click(r.selector, 3));
    ++clicks;
    ASSERT_TRUE(app().wait_for("window.__rightClicks === " + std::to_string(clicks), 5));
    if (r.items.empty()) {
      app().pump_for(0.3);  // no menu comes meanwhile
      EXPECT_TRUE(spy.shown.empty());
    } else {
      EXPECT_TRUE(app().pump_until([&] { return !spy.shown.empty(); }, 5));
      // One inner list is expected, so a second menu from the same click would fail as well.
      EXPECT_EQ(spy.shown, (std::vector<std::vector<WebKitContextMenuAction>>{r.items}));
    }
  }
  reset_window();
}

TEST(context_menu, strips_every_download_and_navigation_and_tidies_separators) {
  app();
  // The list serves twice: its actions go into the menu with all the others, and they are left out
  // when the expected result is built.
  const WebKitContextMenuAction gone[] = {
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
      WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
      WEBKIT_CONTEXT_MENU_ACTION_STOP,
      WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
  };
  auto item = [](WebKitContextMenuAction a) {
    return webkit_context_menu_item_new_from_stock_action(a);
  };
  // separator, download, copy, separator, separator, reload, select all,
  // a submenu of only new windows, separator
  WebKitContextMenu* menu = webkit_context_menu_new();
  // Nothing stands before this separator, so it must go and the result begin with Copy.
  webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  webkit_context_menu_append(menu, item(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK));
  webkit_context_menu_append(menu, item(WEBKIT_CONTEXT_MENU_ACTION_COPY));
  webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  // Two separators in a row, followed by Reload, which is removed. One must remain between Copy
  // and Select All.
  webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  webkit_context_menu_append(menu, item(WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
  webkit_context_menu_append(menu, item(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL));
  WebKitContextMenu* sub = webkit_context_menu_new();
  webkit_context_menu_append(sub, item(WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW));
  webkit_context_menu_append(sub, item(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK));
  // Both items of the submenu are removed, which leaves it empty, so the "More" item has to
  // disappear too.
  webkit_context_menu_append(menu, webkit_context_menu_item_new_with_submenu("More", sub));
  // The menu item holds its own reference to the submenu, so the test gives up the one it got on
  // creation.
  g_object_unref(sub);
  webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  // Every stock action, one each.
  for (int a = WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK;
       a <= WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT; ++a)
    webkit_context_menu_append(menu, item(static_cast<WebKitContextMenuAction>(a)));

  // The menu is changed in place, so the items are read back from the same object.
  shell::strip_context_menu(menu);

  std::vector<int> left;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* i = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    // Separators are recorded as -1, which no stock action uses, so order and separators can be
    // compared in a single list.
    left.push_back(webkit_context_menu_item_is_separator(i)
                       ? -1
                       : static_cast<int>(webkit_context_menu_item_get_stock_action(i)));
  }
  // The hand-made part shrinks to Copy, separator, Select All, separator. The last separator stays
  // because kept stock actions follow it.
  std::vector<int> expected = {WEBKIT_CONTEXT_MENU_ACTION_COPY, -1,
                               WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, -1};
  // The kept actions are expected in the order they were added, so stripping must not reorder
  // them. An action in this range that is not in the list above has to survive.
  for (int a = WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK;
       a <= WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT; ++a)
    if (std::find(std::begin(gone), std::end(gone), a) == std::end(gone)) expected.push_back(a);
  EXPECT_EQ(left, expected);
  g_object_unref(menu);
}

// Every file under `dir` with its content, leaving out hidden folders (the
// session bus keeps one in a home folder).
std::map<std::string, std::string> files_under(const std::string& dir) {
  // A map keyed by path makes two snapshots comparable with ==, whatever order the folders were
  // walked in. An added, removed or altered file makes them differ.
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_directory() && it->path().filename().string().starts_with(".")) {
      // The iterator would otherwise descend into the folder on its next step; skipping the entry
      // alone is not enough.
      it.disable_recursion_pending();
      continue;
    }
    // Sockets, pipes and the like are passed over, as reading one could fail or block.
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out[it->path().string()] = s.str();
  }
  return out;
}

TEST(downloads, are_cancelled_before_anything_is_written_or_deleted) {
  const char* home = g_getenv("HOME");
  ASSERT_NE(home, nullptr);
  // The test writes into HOME, so this must stop it before the next statement touches a real home
  // folder.
  ASSERT_NE(std::string(home).find("ivrel-xvfb"), std::string::npos)
      << "HOME must be the runner's temporary folder";
  // The stream is a temporary, closed at the end of the statement, so the content is on disk
  // before the snapshot is taken. The name matches the last part of the first URI below.
  std::ofstream(fs::path(home) / "passwd") << "the user's own file\n";
  auto before = files_under(home);
  // One whose name is taken in the download folder, one whose name is free.
  for (const char* uri : {"file:///etc/passwd", "ivrel://localhost/index.html"}) {
    SCOPED_TRACE(uri);
    struct outcome {
      bool finished = false;
      // Starts at -1 so that a download which finishes without ever failing does not pass for a
      // cancelled one.
      int error = -1;
    } o;
    WebKitDownload* d = webkit_web_view_download_uri(app().shell().view(), uri);
    // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK can cast.
    // Such a lambda cannot capture, so the outcome goes through the data pointer.
    g_signal_connect(d, "failed", G_CALLBACK(+[](WebKitDownload*, GError* e, gpointer data) {
                       static_cast<outcome*>(data)->error = e->code;
                     }),
                     &o);
    g_signal_connect(d, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer data) {
                       static_cast<outcome*>(data)->finished = true;
                     }),
                     &o);
    // "failed" comes before "finished".
    ASSERT_TRUE(app().pump_until([&] { return o.finished; }, 10));
    EXPECT_EQ(o.error, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    // No destination means the download was cancelled before a file was chosen for it.
    EXPECT_EQ(webkit_download_get_destination(d), nullptr);
    EXPECT_EQ(webkit_download_get_received_data_length(d), 0u);
    // The handlers point at a local of this loop pass, and the download may outlive the reference
    // dropped next, so they are disconnected first.
    g_signal_handlers_disconnect_by_data(d, &o);
    g_object_unref(d);
    // Compared after each URI, so a failure names the download that left a trace.
    EXPECT_EQ(files_under(home), before);
  }
}

}  // namespace
}  // namespace ivrel::testing
