// Closing the window: the page handles the request first (its own question
// over unsaved edits), the shell asks when the page cannot answer, and open
// dialogs are cancelled so that Quit is never stuck behind one.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "harness.h"

namespace ivrel::testing {
namespace {

window_app& app() {
  static bool once = [] {
    window_app::use_native_dialogs();
    return true;
  }();
  (void)once;
  return window_app::get();
}

// The reader registers its own close handler as it mounts, which may be
// after the page has loaded: a test's handler is set once it has.
void await_reader() { ASSERT_TRUE(app().wait_for("document.querySelector('.app') !== null")); }

// Top-level windows other than the main one (dialogs).
std::vector<GtkWindow*> other_windows() {
  std::vector<GtkWindow*> out;
  GListModel* list = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
    auto* w = static_cast<GtkWindow*>(g_list_model_get_item(list, i));
    if (w != app().shell().window() && gtk_widget_get_visible(GTK_WIDGET(w))) out.push_back(w);
    g_object_unref(w);
  }
  return out;
}

// A page that cannot answer the close request (here: its handler throws)
// gets the shell's own question, which keeps the window open when kept.
TEST(closing, asks_before_losing_unsaved_edits_and_stays_open_when_kept) {
  await_reader();
  app().js("window.__IVREL__.setCloseHandler(() => { throw new Error('no answer'); });");
  app().shell().quit();
  ASSERT_TRUE(app().pump_until([] { return other_windows().size() == 1; }, 10));
  GtkWindow* confirm = other_windows().front();
  ASSERT_TRUE(GTK_IS_DIALOG(confirm));
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_dialog_response(GTK_DIALOG(confirm), GTK_RESPONSE_CANCEL);
  G_GNUC_END_IGNORE_DEPRECATIONS
  EXPECT_TRUE(app().pump_until([] { return other_windows().empty(); }, 10));
  EXPECT_NE(app().shell().window(), nullptr);

  // Still fully usable: a dialog opens again after the close was called off.
  app().js(R"(
    window.__again = "pending";
    window.__IVREL__.invoke("pick_file").then((p) => { window.__again = p; });)");
  // Closed only once it is on screen: a chooser closed while still coming up
  // may never answer.
  ASSERT_TRUE(app().pump_until(
      [] {
        auto shown = other_windows();
        return shown.size() == 1 && gtk_widget_get_mapped(GTK_WIDGET(shown.front()));
      },
      15));
  app().pump_for(0.3);
  gtk_window_close(other_windows().front());
  EXPECT_TRUE(app().wait_for("window.__again === null", 10));
}

TEST(closing, cancels_an_open_dialog_and_closes_when_nothing_is_unsaved) {
  await_reader();
  app().js(R"(
    window.__IVREL__.setCloseHandler(() => "close");
    window.__picked = "pending";
    window.__IVREL__.invoke("pick_file").then((p) => { window.__picked = p; });)");
  // The native file chooser is up: a second top-level window.
  ASSERT_TRUE(app().pump_until([] { return !other_windows().empty(); }, 15));
  app().shell().quit();
  ASSERT_TRUE(app().pump_until([] { return app().shell().window() == nullptr; }, 10));
  EXPECT_TRUE(app().pump_until([] { return other_windows().empty(); }, 5));
}

}  // namespace
}  // namespace ivrel::testing
