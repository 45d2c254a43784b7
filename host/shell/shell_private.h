// State shared by the shell's files, one concern per file.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/tree.h"
#include "config.h"
#include "diagram_rules.h"
#include "navigation_rules.h"
#include "result.h"
#include "shell.h"

namespace ivrel {
struct asset;
class command_bridge;
class dialog_service;
class responder;
}  // namespace ivrel

namespace ivrel::shell {

class gtk_dialogs;
struct diagram_drawer;

struct subscription {
  std::uint32_t id;
  std::uint32_t handler;  // the page callback's id
};

// The open document, watched for changes made by other programs.
struct doc_watch {
  GFileMonitor* monitor = nullptr;
  std::string path;
  std::string real;      // the path when it is no link; empty otherwise
  std::string moved_to;  // where a rename since the last report took it
  guint settle = 0;
  // Past the system's limit on watches: looked at every few seconds instead.
  guint poll = 0;
  std::optional<std::string> polled;  // the version the last look found
};

// The open folder, watched so that its tree follows changes on disk
// (folder_watch.cpp). Main thread only; scans run on workers with copies.
struct folder_watch {
  std::string root;                                          // the folder, as bytes
  std::string root_ref;                                      // as the page named it
  std::shared_ptr<const std::vector<TreeNode>> tree;         // the last scan
  std::map<std::string, GFileMonitor*> monitors;             // by folder path (bytes)
  std::vector<std::pair<std::string, std::string>> renamed;  // since the last scan, as text
  guint settle = 0;
  gint64 first_change = 0;  // ms, monotonic; 0 when no change waits
  gint64 last_scan_ms = 0;
  bool scanning = false;
  bool again = false;  // changes came during the scan
  std::uint64_t generation = 0;
  // Past the system's limit on watches: scanned again every few seconds.
  bool polling = false;
  guint poll = 0;
};

struct shell_state {
  // Owned references
  GtkApplication* app = nullptr;
  std::unique_ptr<gtk_dialogs> native_dialogs;
  GtkPrintSettings* print_settings = nullptr;  // the ones chosen last; none before

  // Borrowed references (owned by the application or the caller)
  const app_config* config = nullptr;
  command_bridge* bridge = nullptr;
  dialog_service* dialogs = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  GMenu* recent_items = nullptr;  // File > Open Recent's list, held by the menu bar

  shell_options options;
  std::string page_uri;  // ivrel://localhost/index.html
  std::string start_error;

  // Event subscriptions of the current page, by event name.
  std::map<std::string, std::vector<subscription>> subscriptions;
  std::uint32_t next_subscription = 1;

  doc_watch watch;
  folder_watch folder;

  // The load of the page the shell has started and the view has not yet
  // asked about (navigation.cpp): the only load the view accepts.
  std::optional<nav_cause> own_load;

  // Paths to open once the page subscribes to drops (command line, launches).
  std::vector<std::string> pending_open;

  // Whether the first launch named paths to open (the page then reopens nothing).
  bool opened_with_paths = false;

  // The open document's name as the page last gave it for the title.
  std::string document_name;
  // Prints go to this PDF file without the dialog; empty shows the dialog.
  std::string print_to;
  // The mode the window's own colours show now.
  ui_mode mode = ui_mode::dark;
  GtkCssProvider* colours = nullptr;
  // The window's own parts stay unseen until the page's first screen is on
  // (or this timer fires), so that the window goes from its fill to the page.
  guint parts_timer = 0;

  bool close_confirmed = false;
  bool close_pending = false;

  // Web images may come over plain http too (View menu; the page restores it).
  bool http_images = false;
  // The document whose web images the reader allowed, as the page named it;
  // the image space fetches web images only while there is one. Every change
  // (and every new page, which starts without) steps the generation, so that
  // fetches still queued for a document no longer allowed never start.
  std::optional<std::string> web_images_for;
  std::shared_ptr<std::atomic<std::uint64_t>> web_images_generation =
      std::make_shared<std::atomic<std::uint64_t>>(0);

  // The hidden view that draws the page's diagrams and its queue; made with
  // the first drawing (diagram_view.cpp).
  std::unique_ptr<diagram_drawer> diagrams;

  shell_state();
  ~shell_state();
  shell_state(const shell_state&) = delete;
  shell_state& operator=(const shell_state&) = delete;
};

inline constexpr const char* k_scheme = "ivrel";
inline constexpr const char* k_origin = "ivrel://localhost";

// asset_scheme.cpp: serves the packaged assets under ivrel://localhost/ to
// the window's view, and the diagram page's to the diagram view.
void register_asset_scheme(shell_state& s, WebKitWebContext* context);
// Answers `request` with the packaged file `a` (an HTML page, or a script,
// under the policy `csp`), or as not found when `a` is null.
void answer_asset(WebKitURISchemeRequest* request, const asset* a, std::string_view csp);

// image_scheme.cpp: answers a request for the image space (/.image/ under
// `origin`: the app's, or the diagram page's) from a worker of the image
// pools; false, leaving it alone, for any other address. A web image is
// fetched only while the reader allows the document's web images, whichever
// page asks.
bool serve_image(shell_state& s, WebKitURISchemeRequest* request,
                 std::string_view origin = k_origin);
// The document whose web images the reader allowed (its path as the page
// names it), or none; the page says so whenever the document or its reader's
// choice changes. Main thread.
void allow_web_images(shell_state& s, std::optional<std::string> doc);

// diagram_view.cpp: draws `request` in the hidden diagram view, made when
// first needed, in its own web process; answers the SVG text, or rejects with
// the reason. One drawing at a time, a few waiting, each within its budget.
// Main thread.
void draw_diagram(shell_state& s, diagram_request request, std::unique_ptr<responder> reply);
// Whether `view` is the hidden diagram view.
bool is_diagram_view(const shell_state& s, WebKitWebView* view);
// Answers a request of the diagram view for the app's scheme: its own page
// and scripts, the image space, nothing else.
void serve_diagram_view(shell_state& s, WebKitURISchemeRequest* request);
// A new page: the drawings still waiting for the old one are dropped.
void drop_waiting_diagrams(shell_state& s);
// Lets the diagram view go (its process ends), answering what waits.
void release_diagram_view(shell_state& s);
// The view itself, or null while there is none.
WebKitWebView* diagram_view_of(const shell_state& s);

// application.cpp: shows the window's own parts (the menu bar), hidden while
// the page draws its first screen. Does nothing once they show.
void show_window_parts(shell_state& s);

// page_bridge.cpp: the injected page scripts and the command message handler.
void install_page_bridge(shell_state& s, WebKitUserContentManager* content);

// builtins.cpp: the shell's own commands, checked against the window's grant.
// True when `name` is a built-in command name (answered or refused).
bool handle_builtin(shell_state& s, const std::string& name, const std::string& args_json,
                    std::unique_ptr<responder>& reply);
// Sends an event to the page's subscribers of `event`; `payload` is JSON.
void emit_event(shell_state& s, const std::string& event, const std::string& payload);
// Forgets every subscription (a new page has loaded).
void reset_subscriptions(shell_state& s);

// launch.cpp: answers the page's first call with the documents the process
// was started with (taken once; null after that or when none were named).
void take_launch(shell_state& s, std::unique_ptr<responder> reply);

// application.cpp: the window's and the view's background, the toolkit's dark
// preference and the stored mode follow `mode`.
void show_mode(shell_state& s, ui_mode mode);

// drops.cpp: the window takes every drag over the view and turns drops into
// the file-drop event.
void install_drop_target(shell_state& s, GtkWidget* parent);
void deliver_drop(shell_state& s, const std::vector<std::string>& paths, double x, double y,
                  bool launched = false);
// Sends paths opened from outside (command line, a second launch) to the page
// as a drop, now or as soon as the page listens for drops.
void open_paths(shell_state& s, const std::vector<std::string>& paths);
void flush_pending_open(shell_state& s);

// watch.cpp: one watched document at a time; "doc-changed" events. Starting
// answers the version as watching begins: none when the document is missing
// or cannot be looked at, as in the reports.
result<std::optional<std::string>> watch_start(shell_state& s, const std::string& path);
void watch_stop(shell_state& s);

// folder_watch.cpp: one watched folder at a time, named by `ref` (its exact
// form); "folder-changed" events with the listings that changed.
bool folder_watch_start(shell_state& s, const std::string& ref, std::string& error);
void folder_watch_stop(shell_state& s);

// navigation.cpp: the view never leaves its own page.
void install_navigation_policy(shell_state& s);
// Hands `uri` to the desktop's default application (or the test's hook).
void open_external(shell_state& s, const std::string& uri);
// The shell's own loads of the page: at start, and reloads it asks for.
void load_page(shell_state& s);
void reload_page(shell_state& s);

// clipboard.cpp: whatever is set on either clipboard goes to other programs
// without holding the main thread, however large. Once, at start.
void install_clipboard_content();

// context_menu.cpp: no downloads or navigations in the view's context menu.
void install_context_menu_filter(shell_state& s);

// downloads.cpp: every download the engine starts is cancelled.
void refuse_downloads(shell_state& s);

// history_buttons.cpp: the mouse's back and forward buttons, as the
// "history-step" event ({"step": "back" | "forward"}).
void install_history_buttons(shell_state& s);

// menu.cpp: the application menu and its actions.
void install_menu(shell_state& s);
// Sets one of the View menu's toggles kept by the page ("remote-images",
// "http-images", "single-keys", "line-numbers", "spelling", "preview-beside")
// without telling the page; false for an unknown item.
bool set_menu_toggle(shell_state& s, const std::string& item, bool on);
// What the page says of its items: which can act, their states, the recent
// list. Throws std::runtime_error, changing nothing, when `update` is malformed.
void update_menu(shell_state& s, const nlohmann::json& update);
// Disables the page's items again (a new page has loaded).
void reset_menu(shell_state& s);

// menu_bar.cpp: the menu bar's menus and items (the caller owns the bar), and
// Open Recent's items, one for each of `labels` (a list of strings).
GMenu* build_menu_bar(shell_state& s);
void set_recent_items(shell_state& s, const nlohmann::json& labels);

// spelling.cpp: turns the engine's spell checker on in the user's languages, or off.
void set_spelling(shell_state& s, bool on);

// print.cpp: the page's window.print() through WebKit's print operation.
void install_printing(shell_state& s);

// close.cpp: closing the window; the page is asked first and may ask the
// user about unsaved edits, then close it with close_window_now. The window's
// "close-request" handler (`data` is the shell_state) is on_window_close_request.
void request_close(shell_state& s);
void close_window_now(shell_state& s);
gboolean on_window_close_request(GtkWindow* window, gpointer data);

}  // namespace ivrel::shell
