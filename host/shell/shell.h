// The desktop shell: one GTK window with a WebKit view on the packaged page,
// the page-side bridge, built-in commands, drops, dialogs and the menu.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/web_images.h"
#include "config.h"
#include "ui_mode.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace ivrel {

class command_bridge;
class dialog_service;

namespace shell {

struct shell_state;

// The documents the process was started with, read on a worker thread while
// the window starts (launch.cpp); the page takes them with its first call.
class launch_read;

// Starts reading `paths` (absolute file-system bytes) at once. Main thread.
std::shared_ptr<launch_read> read_ahead(std::vector<std::string> paths);

// Process-wide choices made before GTK starts: the cairo renderer, which
// draws a document reader as well as GL does and costs far less memory on
// machines without a GPU (a renderer the user chose explicitly is kept), and
// no session bus when its address cannot be reached.
void prepare_toolkit();

// How the window draws diagrams off the page, in the hidden diagram view
// (diagram_view.cpp).
struct diagram_options {
  // The longest one drawing may take, from its start in the diagram page to
  // its answer; past it the diagram page's process is ended.
  unsigned budget_ms = 8000;
  // How long the diagram view stays without drawings before it is let go.
  unsigned idle_ms = 30000;
  // For tests only: JavaScript run in the diagram page at document start.
  std::string start_script;
};

struct shell_options {
  // Answers the commands' dialogs; null means the GTK native dialogs.
  dialog_service* dialogs = nullptr;
  // Opens an external link; empty means the desktop's default handler.
  std::function<void(const std::string& uri)> open_uri;
  // Runs on the main thread between the check of a file the page hands to
  // the desktop and its hand-off (tests change the file there).
  std::function<void()> before_hand_off;
  // How long the window's own parts (the menu bar) wait unseen for the
  // page's first screen before they show all the same: long enough for a
  // large document's; the page's items stay disabled until it runs anyway.
  int parts_timeout_ms = 3000;
  // Called on the main thread once the main window and its view exist.
  std::function<void()> on_window_created;
  // One instance per session: a second launch hands its paths to the first
  // over D-Bus (when there is a session bus) and ends.
  bool unique = false;
  // The paths this process was started with, read ahead; the first page
  // takes them instead of a drop when this process runs the window. Null
  // when none were given.
  std::shared_ptr<launch_read> launch;
  // The mode the window starts in, before the page says which it shows.
  ui_mode mode = ui_mode::dark;
  // Where the page's mode is kept for the next start; empty keeps it nowhere.
  std::string mode_file;
  // JavaScript run in the page at document start, before the page's own
  // scripts (tests watch the page's first frames with it); empty for none.
  std::string start_script;
  // For tests only, never set by a normal run: the non-public addresses web
  // images may come from too (the tests' own local servers), and how long a
  // web image may take in all (0: the fetcher's own deadline).
  reach_rule image_reach;
  unsigned image_deadline_ms = 0;
  diagram_options diagrams;
};

// Owns the GTK application and its one window. Main thread only.
class app_shell {
 public:
  app_shell(const app_config& config, shell_options options);
  ~app_shell();
  app_shell(const app_shell&) = delete;
  app_shell& operator=(const app_shell&) = delete;

  // The dialogs the commands must use (the native ones unless replaced).
  dialog_service& dialogs();

  // Every call that is not a built-in shell command goes here. Borrowed.
  void set_command_handler(command_bridge* bridge);

  // Runs the event loop until the window closes or Quit; 0 on a normal end,
  // 101 (after a message on standard error) when the shell cannot start.
  // `paths` are opened as if dropped on the window, in the running instance
  // when there is one.
  int run(const std::vector<std::string>& paths = {});

  // Opens `paths` as if dropped on the window, once the page listens for drops.
  void open_paths(const std::vector<std::string>& paths);

  // Registers the application and opens the window without running the loop,
  // for tests that pump the main context themselves. False with `error` set
  // when the window could not be created.
  bool start(std::string& error);

  // Cancels open dialogs and closes the window (asking first when the page
  // holds unsaved edits).
  void quit();

  // Reloads the page. The view accepts no other reload: one the page starts
  // itself is refused.
  void reload();

  // Prints go to the PDF file `pdf_path` through GTK's "Print to File"
  // printer, without the print dialog; empty shows the dialog again.
  void print_to_file(const std::string& pdf_path);

  // Hands a drop to the page exactly as a real drop on the window would.
  void deliver_drop(const std::vector<std::string>& paths, double x, double y);

  // Draws later diagrams with `options`; a new start script lets the
  // diagram view go first. Tests set a budget of their own, so that what
  // they see is the same on every machine.
  void set_diagram_options(diagram_options options);

  // Whether the open folder `root` (file-system bytes) is watched with its
  // first scan done: changes made to it from now on reach the page. For tests.
  bool follows_folder(const std::string& root) const;

  GtkWindow* window() const;
  WebKitWebView* view() const;
  // The hidden view that draws diagrams, while there is one; null otherwise.
  WebKitWebView* diagram_view() const;
  const std::string& page_uri() const;

 private:
  std::unique_ptr<shell_state> state_;
};

}  // namespace shell
}  // namespace ivrel
