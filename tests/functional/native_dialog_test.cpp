// The real GTK file chooser behind pick_file, answered by typing as a person
// would: the path into the location entry, or Escape to cancel.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "bridge.h"
#include "config.h"
#include "harness.h"
#include "shell/shell.h"

// From <gdk/x11/gdkx.h>, whose X11 macros (None, Status) break gtest's headers.
extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace ivrel::testing {
namespace {

class native_dialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check()) << "no display";
    config_ = new app_config(build_config());
    shell_ = new shell::app_shell(*config_, shell::shell_options{});  // native dialogs
    std::string error;
    ASSERT_TRUE(shell_->start(error)) << error;
  }

  static void pump_until(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
  }

  // The visible top-level window that is not the main window: the dialog.
  static GtkWindow* dialog_window() {
    GtkWindow* found = nullptr;
    GListModel* list = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
      auto* w = static_cast<GtkWindow*>(g_list_model_get_item(list, i));
      if (w != shell_->window() && gtk_widget_get_visible(GTK_WIDGET(w))) found = w;
      g_object_unref(w);
    }
    return found;
  }

  // Runs pick_file's body on a worker thread while this (main) thread keeps
  // the dialog alive, and types `keys` into the dialog once it shows.
  static std::optional<result<std::string>> pick_file_typing(const std::string& keys) {
    auto commands = host_commands(shell_->dialogs());
    const command_spec* pick = nullptr;
    for (const auto& c : commands)
      if (c.name == "pick_file") pick = &c;
    std::optional<result<std::string>> answer;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      answer.emplace(pick->run(nlohmann::json::object()));
      done = true;
    });

    GtkWindow* dialog = nullptr;
    pump_until(
        [&] { return (dialog = dialog_window()) && gtk_widget_get_mapped(GTK_WIDGET(dialog)); },
        20);
    std::atomic<int> typed{-1};
    std::thread typist;
    if (dialog) {
      pump_until([] { return false; }, 0.5);  // let it finish drawing
      auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(dialog)));
      std::string script =
          "xdotool windowfocus --sync " + std::to_string(xid) + " && sleep 0.3 && " + keys;
      typist = std::thread([script, &typed] {
        const char* argv[] = {"bash", "-c", script.c_str(), nullptr};
        int status = 0;
        bool ran = g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                nullptr, nullptr, nullptr, nullptr, &status, nullptr);
        typed = ran && g_spawn_check_wait_status(status, nullptr) ? 0 : 1;
      });
    }
    pump_until([&] { return done.load(); }, 30);
    if (!done) {
      // Leave nothing waiting: close the dialog so the worker can end.
      if (GtkWindow* w = dialog_window()) gtk_window_close(w);
      pump_until([&] { return done.load(); }, 10);
    }
    pump_until([&] { return typed.load() != -1 || !typist.joinable(); }, 10);
    if (typist.joinable()) typist.join();
    worker.join();
    EXPECT_NE(dialog, nullptr) << "the file chooser never showed";
    EXPECT_EQ(typed.load(), dialog ? 0 : -1) << "xdotool failed";
    return answer;
  }

  static app_config* config_;
  static shell::app_shell* shell_;
};

app_config* native_dialog::config_ = nullptr;
shell::app_shell* native_dialog::shell_ = nullptr;

TEST_F(native_dialog, pick_file_answers_the_path_typed_into_the_chooser) {
  scratch dir;
  auto doc = dir.file("chosen notes.md", "# chosen\n");
  auto answer = pick_file_typing("xdotool key ctrl+l && sleep 0.3 && xdotool type --delay 20 '" +
                                 doc + "' && sleep 0.5 && xdotool key Return");
  ASSERT_TRUE(answer);
  ASSERT_TRUE(answer->ok()) << answer->message();
  EXPECT_EQ(answer->value(), nlohmann::json(doc).dump());
  EXPECT_EQ(dialog_window(), nullptr);
}

TEST_F(native_dialog, pick_file_answers_null_when_the_chooser_is_cancelled) {
  auto answer = pick_file_typing("xdotool key Escape");
  ASSERT_TRUE(answer);
  ASSERT_TRUE(answer->ok()) << answer->message();
  EXPECT_EQ(answer->value(), "null");
  pump_until([] { return dialog_window() == nullptr; }, 5);
  EXPECT_EQ(dialog_window(), nullptr);
}

}  // namespace
}  // namespace ivrel::testing
