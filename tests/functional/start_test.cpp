// Starting the real window with a document: the host reads it while the
// window starts and the page's first frames show nothing but the document,
// its code already coloured;
// the window's menu bar shows with it, and the window's own background
// follows the page's mode.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cmath>
#include <string>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

// Before each frame (an animation frame callback runs right before the frame
// is drawn) notes what the frame shows, once per change: "blank" (the page's
// root still empty: the view's background), "empty" (the empty state),
// "chrome" (the toolbar over a pane without a document), "plain code" (the
// document, its code not coloured yet) or "document"; and when (wall-clock
// milliseconds) the document's first frame began. The first screens' code
// comes coloured with the render itself, on a slow machine too.
const char* const k_frame_log = R"js(
window.__frames = [];
const look = () => {
  const root = document.getElementById("root");
  const shown = document.querySelector("article.doc h1, pre.raw");
  const plain = document.querySelector("article.doc pre code:not(:has([class^='hljs-']))");
  const seen = !root || !root.firstChild ? "blank"
    : document.querySelector(".empty") ? "empty"
    : !shown ? "chrome" : plain ? "plain code" : "document";
  if (window.__frames[window.__frames.length - 1] !== seen) window.__frames.push(seen);
  if (shown && !window.__documentAt)
    window.__documentAt = performance.timeOrigin + performance.now();
  requestAnimationFrame(look);
};
requestAnimationFrame(look);
)js";

scratch& dir() {
  static scratch d;
  return d;
}

std::string& doc() {
  static std::string path =
      dir().file("started.md", "# Started here\n\nThe first screen.\n\n```js\nconst a = 1;\n```\n");
  return path;
}

// The window's menu bar: whether it was unseen when the window was made, and
// when (wall-clock milliseconds) it began to show; 0 until then.
struct menu_bar_seen {
  bool hidden_at_first = false;
  double shown_at = 0;
};

menu_bar_seen& menu_bar() {
  static menu_bar_seen m;
  return m;
}

void on_css_classes(GtkWidget* window, GParamSpec*, gpointer) {
  if (menu_bar().shown_at == 0 && !gtk_widget_has_css_class(window, "starting"))
    menu_bar().shown_at = static_cast<double>(g_get_real_time()) / 1000;
}

void watch_menu_bar() {
  GListModel* windows = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    auto* w = GTK_WIDGET(g_list_model_get_item(windows, i));
    if (gtk_widget_has_css_class(w, "ivrel-main")) {
      menu_bar().hidden_at_first = gtk_widget_has_css_class(w, "starting");
      g_signal_connect(w, "notify::css-classes", G_CALLBACK(on_css_classes), nullptr);
    }
    g_object_unref(w);
  }
}

window_app& app() {
  static bool once = [] {
    window_app::configure([](shell::shell_options& o) {
      o.launch = shell::read_ahead({doc()});
      o.start_script = k_frame_log;
      // Only the page's word shows the menu bar here, however slow the machine.
      o.parts_timeout_ms = 600'000;
      o.on_window_created = watch_menu_bar;
    });
    return true;
  }();
  (void)once;
  return window_app::get();
}

std::string view_background() {
  GdkRGBA c;
  webkit_web_view_get_background_color(app().shell().view(), &c);
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", static_cast<int>(std::lround(c.red * 255)),
                static_cast<int>(std::lround(c.green * 255)),
                static_cast<int>(std::lround(c.blue * 255)));
  return hex;
}

TEST(start, shows_the_command_lines_document_in_the_pages_first_frames) {
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1') !== null", 20));
  EXPECT_EQ(app().js("return document.querySelector('article.doc h1').textContent;"),
            "Started here");
  EXPECT_EQ(status(), json::array({doc(), "info"}));
  // Nothing between the view's background and the document, not even its
  // code shown plain for a moment.
  json frames = app().js("return window.__frames;");
  ASSERT_FALSE(frames.empty());
  if (frames.front() == "blank") frames.erase(frames.begin());
  EXPECT_EQ(frames, json::array({"document"}));
}

// The highlighting that follows the first answer reaches the document the
// window started with, as it does any document opened later.
TEST(start, colours_the_code_of_the_document_it_started_with) {
  ASSERT_TRUE(
      app().wait_for("document.querySelector('article.doc pre code .hljs-keyword') !== null", 20))
      << app().js("return document.querySelector('article.doc pre')?.outerHTML;").dump();
  EXPECT_EQ(app().js("return document.querySelector('article.doc pre code').textContent;"),
            "const a = 1;\n");
}

TEST(start, the_menu_bar_shows_once_the_pages_first_screen_is_on) {
  ASSERT_TRUE(app().wait_for("window.__documentAt !== undefined", 20));
  ASSERT_TRUE(app().pump_until([] { return menu_bar().shown_at != 0; }, 20));
  EXPECT_TRUE(menu_bar().hidden_at_first);
  const double document_at = app().js("return window.__documentAt;");
  EXPECT_GE(menu_bar().shown_at, document_at);
}

TEST(start, the_views_background_shows_until_the_page_has_set_its_mode) {
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme !== undefined", 20));
  // As before the page's script runs: neither the dark palette nor the
  // engine's dark canvas covers the view's background (the stored mode's).
  const json before = app().js(R"(
    const root = document.documentElement;
    const mode = root.getAttribute("data-theme");
    root.removeAttribute("data-theme");
    const seen = [getComputedStyle(document.body).backgroundColor,
                  getComputedStyle(root).colorScheme];
    root.setAttribute("data-theme", mode);
    return seen;)");
  EXPECT_EQ(before, json::array({"rgba(0, 0, 0, 0)", "normal"}));
}

TEST(start, takes_the_launch_once_so_a_reload_starts_empty) {
  ASSERT_TRUE(app().wait_for("document.querySelector('article.doc h1') !== null", 20));
  app().reload();
  ASSERT_TRUE(app().wait_for("document.querySelector('.empty') !== null", 20));
  EXPECT_EQ(app().js("return document.querySelector('article.doc');"), nullptr);
}

TEST(start, the_views_background_follows_the_pages_mode) {
  app();
  // The harness keeps no mode: the window starts dark, as the page does.
  EXPECT_EQ(view_background(), "#101418");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'dark'"));
  click("☀️");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
  ASSERT_TRUE(app().pump_until([] { return view_background() == "#fbfbf9"; }, 10))
      << view_background();
  click("🌙");
  ASSERT_TRUE(app().pump_until([] { return view_background() == "#101418"; }, 10))
      << view_background();
}

}  // namespace
}  // namespace ivrel::testing
