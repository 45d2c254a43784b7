// The real window for functional tests: one application per test process,
// driven by pumping the GTK main context and running JavaScript in the page.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config.h"
#include "scratch.h"
#include "scripted_dialogs.h"
#include "shell/shell.h"

namespace ivrel {
class command_bridge;
}

namespace ivrel::testing {

class window_app {
 public:
  // Opens the window on the packaged page (once per process) and waits until
  // the page has loaded. Dialogs are answered by the scripted service.
  static window_app& get();

  // Call before the first get(): the commands then show the real GTK dialogs
  // instead of answering from the script.
  static void use_native_dialogs();

  // Call before the first get(): the window is the session's one instance,
  // to which later launches of the app hand their paths over D-Bus.
  static void use_unique_instance();

  // Call before the first get(): `change` adjusts the shell's options (the
  // paths the window starts with, a script at document start, ...).
  static void configure(std::function<void(shell::shell_options&)> change);

  shell::app_shell& shell() { return *shell_; }
  scripted_dialogs& dialogs() { return dialogs_; }
  // External links the page asked the desktop to open.
  const std::vector<std::string>& opened_uris() const { return opened_; }

  // Runs `body` as the body of an async function in the page, with `args` as
  // the variable `args`, and answers what it returns (JSON-serialisable).
  // Throws std::runtime_error with the page's message when it throws.
  nlohmann::json js(const std::string& body, const nlohmann::json& args = nlohmann::json::object(),
                    double timeout_s = 20);

  // The same in another web view.
  nlohmann::json js_in(WebKitWebView* view, const std::string& body,
                       const nlohmann::json& args = nlohmann::json::object(),
                       double timeout_s = 20);

  // A plain web view in a window of its own, loaded with `uri` (for looking
  // at what the app wrote, such as an export). Owned by its window.
  WebKitWebView* open_second_view(const std::string& uri);

  // Pumps the main context until `done` holds or the time is up.
  bool pump_until(const std::function<bool()>& done, double timeout_s);
  void pump_for(double seconds);

  // Polls a JavaScript condition (an expression) until it is true.
  bool wait_for(const std::string& expression, double timeout_s = 10);

  // Drags `paths` from a second X client onto the point (x, y) of the screen
  // with xdotool (press, stepped moves, release), pumping the main context
  // meanwhile. False when the drag could not be performed.
  bool drag_files(const std::vector<std::string>& paths, int x, int y);

  // Clicks mouse `button` (1 left, 3 right) `clicks` times (2: a double
  // click) at the point (x, y) of the page, in CSS pixels from the view's
  // top-left corner, as real pointer events sent through the X server with
  // xdotool, pumping the main context meanwhile. False when the click could
  // not be performed.
  bool click_page(double x, double y, int button = 1, int clicks = 1);

  // Presses the left button at the point (x0, y0) of the page, moves in
  // steps to (x1, y1) and releases there, as click_page does its clicks.
  bool drag_page(double x0, double y0, double x1, double y1);

  // Moves the pointer to the point (x, y) of the page, as click_page does,
  // and leaves it there.
  bool move_pointer(double x, double y);

  // Sends real key presses to the window through the X server with xdotool:
  // `keys` in xdotool's names ("ctrl+z", "Tab", "shift+Tab"), or `text` typed
  // as it stands; the main context keeps running meanwhile. False when the
  // keys could not be sent.
  bool press_keys(const std::vector<std::string>& keys);
  bool type_text(const std::string& text);

  // The text on the display's clipboard (what the last copy put there), read
  // through the toolkit while the main context keeps running; nullopt when
  // the clipboard holds no text or it could not be read in time.
  std::optional<std::string> clipboard_text(double timeout_s = 20);

  // Reloads the page and waits until it has loaded again.
  void reload();

  // Saves a PNG of the visible page under the test output folder; answers its path.
  std::string screenshot(const std::string& name);

  static std::string output_dir();

 private:
  window_app();
  ~window_app();
  void wait_loaded();
  // Runs a bash script to its end while the main context keeps running;
  // true when it exits with status 0.
  bool run_script(const std::string& script, double timeout_s);
  // The page's point (x, y) in the X window's own pixels; none while the view is not shown.
  std::optional<std::pair<int, int>> screen_point(double x, double y) const;
  // The start of an xdotool script: the pointer moved onto the page's point (x, y); empty
  // while the view is not shown. It names the window `$wid`.
  std::string pointer_script(double x, double y) const;

  app_config config_;
  scripted_dialogs dialogs_;
  std::vector<std::string> opened_;
  std::unique_ptr<shell::app_shell> shell_;
  std::unique_ptr<command_bridge> bridge_;
  bool loaded_ = false;
};

// The window tests' scratch folders are the unit tests' ones.
using test::scratch;

}  // namespace ivrel::testing
