// Starting the real window with a document: the host reads it while the
// window starts and the page's first frames show nothing but the document;
// the window's own background follows the page's mode.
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
// "chrome" (the toolbar over a pane without a document) or "document".
const char* const k_frame_log = R"(
window.__frames = [];
const look = () => {
  const root = document.getElementById("root");
  const seen = !root || !root.firstChild ? "blank"
    : document.querySelector(".empty") ? "empty"
    : document.querySelector("article.doc h1, pre.raw") ? "document" : "chrome";
  if (window.__frames[window.__frames.length - 1] !== seen) window.__frames.push(seen);
  requestAnimationFrame(look);
};
requestAnimationFrame(look);
)";

scratch& dir() {
  static scratch d;
  return d;
}

std::string& doc() {
  static std::string path = dir().file("started.md", "# Started here\n\nThe first screen.\n");
  return path;
}

window_app& app() {
  static bool once = [] {
    window_app::configure([](shell::shell_options& o) {
      o.launch = shell::read_ahead({doc()});
      o.start_script = k_frame_log;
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
  // Nothing between the view's background and the document.
  json frames = app().js("return window.__frames;");
  ASSERT_FALSE(frames.empty());
  if (frames.front() == "blank") frames.erase(frames.begin());
  EXPECT_EQ(frames, json::array({"document"}));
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
