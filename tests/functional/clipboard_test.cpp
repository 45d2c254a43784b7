// Copying from the real window and pasting into other X clients: a second
// client (ivrel_clipboard_paster) that reads the whole text, one that takes a
// piece and exits, and one that stops reading midway. Each large copy (the
// page's Ctrl+C, the menu's Copy, the context menu's Copy, the editor's)
// reaches the paste whole, and the window keeps answering while a paste
// stalls and after one was given up; small copies paste within the window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

GdkClipboard* clipboard() { return gdk_display_get_clipboard(gdk_display_get_default()); }
GdkClipboard* primary_clipboard() {
  return gdk_display_get_primary_clipboard(gdk_display_get_default());
}

// The text the window itself reads from `board` (its own content, not over X).
std::string own_text(GdkClipboard* board) {
  struct reading {
    bool done = false;
    std::string text;
  } r;
  gdk_clipboard_read_text_async(
      board, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* into = static_cast<reading*>(data);
        char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
        if (text) into->text = text;
        g_free(text);
        into->done = true;
      },
      &r);
  app().pump_until([&] { return r.done; }, 60);
  return r.text;
}

// Lines of words with letters from outside ASCII, `size` bytes or a little
// more. No line feed at the end, which a copy of the page's text leaves out.
std::string text_of_size(std::size_t size) {
  std::string text;
  text.reserve(size + 100);
  for (int n = 1; text.size() < size; ++n)
    text += "Line " + std::to_string(n) + ": naïve café — 漢字 and ✓ marks, copied whole.\n";
  text.pop_back();
  return text;
}

// The number of UTF-16 units in `utf8`, as the page counts its text.
long utf16_length(const std::string& utf8) {
  glong units = 0;
  gunichar2* wide =
      g_utf8_to_utf16(utf8.c_str(), static_cast<glong>(utf8.size()), nullptr, &units, nullptr);
  g_free(wide);
  return units;
}

struct paste_result {
  std::string line;  // what the paster said
  std::string text;  // what it read
};

// Runs the paster to its end while the window's main loop keeps running.
paste_result paste(const std::string& mode, const std::string& target = "UTF8_STRING",
                   const std::string& selection = "CLIPBOARD") {
  char out_template[] = "/tmp/ivrel-paste.XXXXXX";
  int fd = mkstemp(out_template);
  close(fd);
  const std::string out = out_template;
  std::vector<std::string> args = {IVREL_CLIPBOARD_PASTER, mode, out, target, selection};
  std::atomic<bool> done{false};
  std::string line;
  std::thread runner([&] {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char* said = nullptr;
    g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &said, nullptr,
                 nullptr, nullptr);
    line = said ? said : "";
    g_free(said);
    done = true;
  });
  // The paster gives up on its own after 30 s without an answer.
  app().pump_until([&] { return done.load(); }, 120);
  runner.join();
  while (!line.empty() && line.back() == '\n') line.pop_back();
  paste_result r{line, test::slurp(out)};
  std::remove(out.c_str());
  return r;
}

// A paster that takes the start of the transfer and then stops reading,
// running until the object goes.
class stalled_paste {
 public:
  stalled_paste() {
    const char* argv[] = {IVREL_CLIPBOARD_PASTER, "stall", nullptr};
    int out = -1;
    started_ = g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT,
                                        nullptr, nullptr, &pid_, nullptr, &out, nullptr, nullptr);
    if (!started_) return;
    std::atomic<bool> read{false};
    std::string said;
    std::thread reader([&] {
      char buf[256];
      ssize_t n = ::read(out, buf, sizeof buf);
      if (n > 0) said.assign(buf, static_cast<std::size_t>(n));
      read = true;
    });
    app().pump_until([&] { return read.load(); }, 120);
    reader.join();
    close(out);
    line_ = said.substr(0, said.find('\n'));
  }
  ~stalled_paste() {
    if (!started_) return;
    kill(pid_, SIGKILL);
    g_spawn_close_pid(pid_);
  }
  stalled_paste(const stalled_paste&) = delete;
  stalled_paste& operator=(const stalled_paste&) = delete;
  const std::string& line() const { return line_; }

 private:
  GPid pid_ = 0;
  bool started_ = false;
  std::string line_;
};

// Empties the clipboard, runs `copy`, and waits until the window owns new content.
::testing::AssertionResult copied(const std::function<void()>& copy) {
  gdk_clipboard_set_content(clipboard(), nullptr);
  copy();
  if (app().pump_until([] { return gdk_clipboard_get_content(clipboard()) != nullptr; }, 120))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "nothing was copied";
}

// A real right click on the selection, and the context menu's own Copy
// chosen from the menu on screen.
void copy_from_context_menu() {
  GAction* copy = nullptr;
  gulong id = g_signal_connect(
      app().shell().view(), "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*,
                     gpointer data) -> gboolean {
        for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
          auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
          if (webkit_context_menu_item_get_stock_action(item) == WEBKIT_CONTEXT_MENU_ACTION_COPY)
            *static_cast<GAction**>(data) =
                G_ACTION(g_object_ref(webkit_context_menu_item_get_gaction(item)));
        }
        return FALSE;
      }),
      &copy);
  EXPECT_TRUE(real_click("pre.raw", 3));
  g_signal_handler_disconnect(app().shell().view(), id);
  ASSERT_NE(copy, nullptr) << "no Copy in the context menu";
  g_action_activate(copy, nullptr);
  g_object_unref(copy);
  EXPECT_TRUE(app().press_keys({"Escape"}));
  gtk_widget_grab_focus(GTK_WIDGET(app().shell().view()));
}

// The bridge still answers: a document read through the page.
json bridge_answer(const std::string& path) {
  return app().js("return await window.__IVREL__.invoke('read_doc', { path: args.path });",
                  {{"path", path}});
}

// Opens `path` (plain text) and waits until its beginning is laid out (only
// what is near the reader is; a copy of it all takes the rest from the text).
void open_whole(const std::string& path, const std::string& text) {
  reset_window();
  open_through_dialog(path);
  ASSERT_TRUE(
      app().wait_for("document.querySelector('pre.raw > .text-chunk')?.textContent"
                     ".startsWith(" +
                         json(text.substr(0, 40)).dump() + ")",
                     180));
}

void select_all_with_keys() { ASSERT_TRUE(app().press_keys({"ctrl+a"})); }

TEST(clipboard, large_copies_paste_whole_elsewhere_and_the_window_keeps_answering) {
  scratch dir;
  const std::string small = dir.file("small.txt", "still answering\n");
  struct way {
    const char* name;
    std::function<void()> copy;
  };
  const way ways[] = {
      {"the page's Ctrl+C", [] { ASSERT_TRUE(app().press_keys({"ctrl+c"})); }},
      {"the menu's Copy",
       [] {
         g_action_group_activate_action(
             G_ACTION_GROUP(gtk_window_get_application(app().shell().window())), "copy", nullptr);
       }},
      {"the context menu's Copy", copy_from_context_menu},
  };
  for (std::size_t size : {std::size_t{1} << 20, std::size_t{10} << 20}) {
    const std::string text = text_of_size(size);
    const std::string path = dir.file("large-" + std::to_string(size) + ".txt", text);
    open_whole(path, text);
    for (const auto& w : ways) {
      SCOPED_TRACE(std::string(w.name) + ", " + std::to_string(size) + " bytes");
      select_all_with_keys();
      ASSERT_TRUE(copied(w.copy));
      // A paster that gives up after the first piece, then one that stops
      // reading and stays: the window answers meanwhile and afterwards.
      auto gone = paste("abort");
      EXPECT_EQ(gone.line.rfind("bytes=", 0), 0U) << gone.line;
      EXPECT_NE(gone.line.find(" incr=1 chunks=1"), std::string::npos) << gone.line;
      stalled_paste stalled;
      EXPECT_EQ(stalled.line(), "stalling");
      EXPECT_EQ(bridge_answer(small), "still answering\n");
      auto whole = paste("full");
      EXPECT_EQ(whole.text.size(), text.size()) << whole.line;
      EXPECT_TRUE(whole.text == text) << "the paste differs from the document";
      EXPECT_NE(whole.line.find(" incr=1 "), std::string::npos) << whole.line;
    }
    // The selection itself (PRIMARY, which the engine words from what it has
    // laid out: the document's beginning), read slowly, and the bare
    // text/plain form.
    auto primary = paste("slow", "UTF8_STRING", "PRIMARY");
    EXPECT_TRUE(primary.text == own_text(primary_clipboard())) << primary.line;
    EXPECT_GT(primary.text.size(), 100U) << primary.line;
    EXPECT_EQ(text.compare(0, primary.text.size(), primary.text), 0) << primary.line;
    auto plain = paste("full", "text/plain");
    EXPECT_TRUE(plain.text == text) << plain.line;
  }
  reset_window();
}

// The editor's own copy of its whole text, and a text whose both forms are
// larger than one X request may be (16 MiB) arriving whole.
TEST(clipboard, the_editors_copy_and_a_text_past_the_request_limit_paste_whole) {
  scratch dir;
  const std::string text = text_of_size(std::size_t{10} << 20);
  const std::string path = dir.file("edited.txt", text);
  open_whole(path, text);
  click("Edit");
  ASSERT_TRUE(wait_editor());
  ASSERT_TRUE(app().wait_for("document.querySelector('.editor').editorView.state.doc.length === " +
                             std::to_string(utf16_length(text))));
  ASSERT_TRUE(real_click(".editor .cm-content"));
  select_all_with_keys();
  ASSERT_TRUE(copied([] { ASSERT_TRUE(app().press_keys({"ctrl+c"})); }));
  auto gone = paste("abort");
  EXPECT_NE(gone.line.find(" incr=1 chunks=1"), std::string::npos) << gone.line;
  auto whole = paste("full");
  EXPECT_TRUE(whole.text == text) << whole.line;
  reset_window();

  // A text past one X request (16 MiB) in both its forms.
  const std::string huge = text_of_size(std::size_t{20} << 20);
  open_whole(dir.file("huge.txt", huge), huge);
  select_all_with_keys();
  ASSERT_TRUE(copied([] { ASSERT_TRUE(app().press_keys({"ctrl+c"})); }));
  auto text_form = paste("full");
  EXPECT_TRUE(text_form.text == huge) << text_form.line;
  auto first = paste("full", "text/html");
  auto again = paste("full", "text/html");
  EXPECT_GT(first.text.size(), std::size_t{16} << 20) << first.line;
  EXPECT_TRUE(first.text == again.text) << first.line << " then " << again.line;
  EXPECT_NE(first.text.find("Line 1: naïve café"), std::string::npos);
  EXPECT_NE(first.text.rfind(huge.substr(huge.rfind('\n') + 1)), std::string::npos);
  reset_window();
}

// Ordinary copies: a short selection pastes whole into another program at
// once (no transfer in pieces), and into the window's own editor.
TEST(clipboard, small_copies_paste_elsewhere_and_into_the_editor) {
  scratch dir;
  const std::string text = "naïve café — 漢字\nsecond line";
  const std::string path = dir.file("short.txt", text);
  open_whole(path, text);
  select_all_with_keys();
  ASSERT_TRUE(copied([] { ASSERT_TRUE(app().press_keys({"ctrl+c"})); }));
  for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}) {
    auto r = paste("full", target);
    EXPECT_EQ(r.text, text) << target << ": " << r.line;
    EXPECT_NE(r.line.find(" incr=0 "), std::string::npos) << target << ": " << r.line;
  }
  auto targets = paste("full", "TARGETS");
  for (const char* form : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "text/html"})
    EXPECT_NE(targets.text.find(std::string(form) + "\n"), std::string::npos) << form;

  click("Edit");
  ASSERT_TRUE(wait_editor());
  ASSERT_TRUE(real_click(".editor .cm-content"));
  app().js(std::string(k_editor_view) + "editorView().dispatch({ selection: { anchor: 0 } });");
  ASSERT_TRUE(app().press_keys({"ctrl+v"}));
  EXPECT_TRUE(editor_becomes(text + text, 10));
  reset_window();
}

}  // namespace
}  // namespace ivrel::testing
