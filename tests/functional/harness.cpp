// The functional test window.
#include "harness.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include "bridge.h"

namespace ivrel::testing {
namespace fs = std::filesystem;

namespace {
// Runs one real application window per test process and lets a test drive it from the same thread
// that runs GTK. The static setters store choices that the constructor reads once, so they count
// only before the first get(). Waiting goes through the GTK main context: page scripts, clipboard
// reads and snapshots start asynchronously, and their callbacks fill a small state struct while
// the context is iterated. Real pointer and key input comes from xdotool scripts run by bash on a
// worker thread, so the window can handle the events meanwhile. Page points are first converted to
// window pixels, and an unshown view makes those calls return false.
bool native_dialogs = false;
bool unique_instance = false;
// Holding the function in a local static builds it on first use, so configure() also works when
// called from another file's static initialiser.
std::function<void(shell::shell_options&)>& configured() {
  static std::function<void(shell::shell_options&)> change;
  return change;
}
}  // namespace

void window_app::use_native_dialogs() { native_dialogs = true; }
void window_app::use_unique_instance() { unique_instance = true; }
void window_app::configure(std::function<void(shell::shell_options&)> change) {
  configured() = std::move(change);
}

// The first call builds the window and returns only once the page has loaded. If the constructor
// throws, the static stays uninitialised and the next call tries again.
window_app& window_app::get() {
  static window_app* app = new window_app();  // lives until the process ends
  return *app;
}

// The order matters: options are complete before the shell takes them by move, and the command
// handler is set before start(). Any failure surfaces as std::runtime_error.
window_app::window_app() : config_(build_config()) {
  shell::prepare_toolkit();
  if (!gtk_init_check()) throw std::runtime_error("no display");
  shell::shell_options options;
  if (!native_dialogs) options.dialogs = &dialogs_;
  options.unique = unique_instance;
  // Links are recorded instead of opened, so a test can check them and no browser starts.
  options.open_uri = [this](const std::string& uri) { opened_.push_back(uri); };
  // A diagram is drawn within any test's wait, on a slow machine too; a test
  // of the budget itself sets a budget of its own.
  options.diagrams.budget_ms = 120'000;
  // Runs last, so a test's own change overrides the defaults set above. The check is needed
  // because calling an empty std::function throws.
  if (configured()) configured()(options);
  shell_ = std::make_unique<shell::app_shell>(config_, std::move(options));
  bridge_ = std::make_unique<command_bridge>(host_commands(shell_->dialogs()));
  shell_->set_command_handler(bridge_.get());
  std::string error;
  if (!shell_->start(error)) throw std::runtime_error(error);
  // The handler stays connected for the life of the window, so it also reports the loads that
  // reload() starts.
  g_signal_connect(shell_->view(), "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer data) {
                     if (e == WEBKIT_LOAD_FINISHED) static_cast<window_app*>(data)->loaded_ = true;
                   }),
                   this);
  wait_loaded();
}

// Defined here because destroying the unique_ptr needs the full command_bridge type, which the
// header only forward-declares.
window_app::~window_app() = default;

// Waits in two stages, each with its own 30 seconds: first for WebKit's finished event, then for
// the document itself to report that it is complete.
void window_app::wait_loaded() {
  if (!pump_until([this] { return loaded_; }, 30))
    throw std::runtime_error("the page did not load");
  if (!wait_for("document.readyState === 'complete'", 30))
    throw std::runtime_error("the page did not finish loading");
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of zero. Each pass runs at most one non-blocking iteration, then sleeps 1 ms to keep the loop
// from spinning.
bool window_app::pump_until(const std::function<bool()>& done, double timeout_s) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!done()) g_usleep(1000);
  }
  return true;
}

void window_app::pump_for(double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition itself ends the wait; the extra second only keeps pump_until's own limit from
  // being reached first.
  pump_until([&] { return std::chrono::steady_clock::now() > end; }, seconds + 1);
}

nlohmann::json window_app::js(const std::string& body, const nlohmann::json& args,
                              double timeout_s) {
  return js_in(shell_->view(), body, args, timeout_s);
}

nlohmann::json window_app::js_in(WebKitWebView* view, const std::string& body,
                                 const nlohmann::json& args, double timeout_s) {
  struct state {
    bool done = false;
    std::string result;
    std::string error;
  };
  // Left behind on a time-out, when the page may still answer into it.
  auto* st = new state;
  // The body sits in an inner async function, so its own return ends that function and the result
  // can still be turned into JSON; a body of "return 1 + 1;" comes back as the text 2. The line
  // break after the body keeps a trailing // comment from swallowing the closing brace. JSON has
  // no undefined, so a body that returns nothing answers null.
  std::string script =
      "const args = JSON.parse(argsJson);\n"
      "const out = await (async () => {\n" +
      body + "\n})();\nreturn JSON.stringify(out === undefined ? null : out);";
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
  // The arguments travel as one string parameter and are parsed in the page, so quotes or line
  // breaks in them need no escaping in the script.
  g_variant_builder_add(&b, "{sv}", "argsJson", g_variant_new_string(args.dump().c_str()));
  webkit_web_view_call_async_javascript_function(
      view, script.c_str(), static_cast<gssize>(script.size()), g_variant_builder_end(&b), nullptr,
      nullptr, nullptr,
      +[](GObject* source, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<state*>(data);
        GError* err = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                            res, &err);
        if (err) {
          s->error = err->message;
          g_error_free(err);
        } else if (v) {
          // The string belongs to the caller and is freed after copying.
          char* text = jsc_value_to_string(v);
          s->result = text ? text : "null";
          g_free(text);
        }
        if (v) g_object_unref(v);
        s->done = true;
      },
      st);
  // Blocks on the main context instead of polling, so that no call or frame
  // waits on the test (benchmarks time through here too).
  bool timed_out = false;
  // The loop below blocks until some source is ready, so this timer also serves to wake it when
  // the page never answers.
  guint timer = g_timeout_add_once(
      static_cast<guint>(timeout_s * 1000),
      +[](gpointer flag) { *static_cast<bool*>(flag) = true; }, &timed_out);
  while (!st->done && !timed_out) g_main_context_iteration(nullptr, TRUE);
  if (!st->done) throw std::runtime_error("script timed out: " + body.substr(0, 200));
  // A one-shot source removes itself once it has fired, so it is removed by hand only if it has
  // not. It must not outlive this call, since it writes to a local variable.
  if (!timed_out) g_source_remove(timer);
  // Ownership is taken only once the callback has run, so the state is freed on both the error and
  // the normal path.
  std::unique_ptr<state> owned(st);
  if (!st->error.empty()) throw std::runtime_error(st->error);
  return nlohmann::json::parse(st->result);
}

// Any truthy value counts, because the expression is wrapped in Boolean(). A script error is
// treated as "not yet", so a misspelt expression shows up as false after the timeout, not as an
// exception.
bool window_app::wait_for(const std::string& expression, double timeout_s) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  while (std::chrono::steady_clock::now() < end) {
    try {
      if (js("return Boolean(" + expression + ");", nlohmann::json::object(), timeout_s)
              .get<bool>())
        return true;
    } catch (const std::exception&) {
      // The page may be between loads.
    }
    pump_for(0.05);
  }
  return false;
}

// The drag starts at screen point (1380, 180), inside the source window that the script moves to
// (1300, 100). Each of the 25 steps multiplies before it divides, so rounding does not add up: for
// x = 400, step 5 is at 1380 - 196 = 1184 and step 25 is exactly at 400.
bool window_app::drag_files(const std::vector<std::string>& paths, int x, int y) {
  std::vector<std::string> args = {IVREL_DRAG_SOURCE};
  args.insert(args.end(), paths.begin(), paths.end());
  std::vector<char*> argv;
  // These pointers refer into the strings of args, so args must not change until the process has
  // been spawned.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GPid pid = 0;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &pid,
                     nullptr))
    return false;
  // The source window goes right of the main window; then a press on it, a
  // slow move onto the target and a release, as a person would drag.
  std::string script =
      "set -e\n"
      "wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^ivrel-drag-source$' | head "
      "-n 1)\n"
      "xdotool windowmove $wid 1300 100\n"
      "sleep 0.5\n"
      "xdotool mousemove 1380 180\n"
      "sleep 0.2\n"
      "xdotool mousedown 1\n"
      "sleep 0.2\n"
      "for i in $(seq 1 25); do\n"
      "  xdotool mousemove $((1380 + (" +
      std::to_string(x) + " - 1380) * i / 25)) $((180 + (" + std::to_string(y) +
      " - 180) * i / 25))\n"
      "  sleep 0.04\n"
      "done\n"
      "sleep 0.3\n"
      "xdotool mouseup 1\n";
  bool ok = run_script(script, 60);
  // Gives the window time to handle the drop while the source process is still alive to supply the
  // data.
  pump_for(0.5);
  kill(pid, SIGTERM);
  g_spawn_close_pid(pid);
  return ok;
}

// Goes from view coordinates to those of the enclosing native widget, then adds the offset of that
// widget within its surface. Fractions are cut off, so 120.6 plus an offset of 14 gives 134. The
// point is not checked against the view's bounds.
std::optional<std::pair<int, int>> window_app::screen_point(double x, double y) const {
  GtkWidget* view = GTK_WIDGET(shell_->view());
  GtkNative* native = gtk_widget_get_native(view);
  graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
  graphene_point_t out;
  if (!native || !gtk_widget_compute_point(view, GTK_WIDGET(native), &in, &out)) return {};
  double dx = 0;
  double dy = 0;
  gtk_native_get_surface_transform(native, &dx, &dy);
  return std::pair{static_cast<int>(out.x + dx), static_cast<int>(out.y + dy)};
}

// The coordinates are relative to the window, so the script works wherever the window manager has
// placed it. Callers append their own commands and can use $wid in them.
std::string window_app::pointer_script(double x, double y) const {
  auto at = screen_point(x, y);
  if (!at) return {};
  return "set -e\n"
         "wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^" +
         std::string(gtk_window_get_title(shell_->window())) +
         "$' | head -n 1)\n"
         "xdotool mousemove --window $wid " +
         std::to_string(at->first) + " " + std::to_string(at->second) +
         "\n"
         "sleep 0.2\n";
}

bool window_app::click_page(double x, double y, int button, int clicks) {
  std::string script = pointer_script(x, y);
  if (script.empty()) return false;
  // Repeated clicks are 80 ms apart, so that two of them can register as a double click.
  script += "xdotool click --repeat " + std::to_string(clicks) + " --delay 80 " +
            std::to_string(button) + "\n";
  bool ok = run_script(script, 30);
  pump_for(0.3);
  return ok;
}

// pointer_script has already put the pointer on the start point, so the press happens there.
bool window_app::drag_page(double x0, double y0, double x1, double y1) {
  std::string script = pointer_script(x0, y0);
  auto from = screen_point(x0, y0);
  auto to = screen_point(x1, y1);
  if (script.empty() || !from || !to) return false;
  // Builds shell arithmetic that bash evaluates for each i. From 100 to 250, step 1 gives 115 and
  // step 10 gives exactly 250.
  const auto step = [&](int a, int b) {
    return "$((" + std::to_string(a) + " + (" + std::to_string(b) + " - " + std::to_string(a) +
           ") * i / 10))";
  };
  script +=
      "xdotool mousedown 1\n"
      "sleep 0.1\n"
      "for i in $(seq 1 10); do\n"
      "  xdotool mousemove --window $wid " +
      step(from->first, to->first) + " " + step(from->second, to->second) +
      "\n"
      "  sleep 0.04\n"
      "done\n"
      "sleep 0.2\n"
      "xdotool mouseup 1\n";
  bool ok = run_script(script, 30);
  pump_for(0.3);
  return ok;
}

bool window_app::move_pointer(double x, double y) {
  std::string script = pointer_script(x, y);
  return !script.empty() && run_script(script, 30);
}

namespace {

// Single quotes for bash.
std::string sh_quote(const std::string& s) {
  // A quote cannot be escaped inside single quotes, so each one closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::optional<std::string> window_app::clipboard_text(double timeout_s) {
  struct state {
    bool done = false;
    std::optional<std::string> text;
  } read;
  GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
  gdk_clipboard_read_text_async(
      clipboard, nullptr,
      +[](GObject* source, GAsyncResult* res, gpointer data) {
        auto& st = *static_cast<state*>(data);
        GError* err = nullptr;
        char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), res, &err);
        // A null result leaves the optional empty, which keeps "no text" distinct from an empty
        // string.
        if (text) st.text = text;
        g_free(text);
        if (err) g_error_free(err);
        st.done = true;
      },
      &read);
  // The read answers through this context; it must end before `read` goes.
  pump_until([&] { return read.done; }, timeout_s);
  if (!read.done) pump_until([&] { return read.done; }, 60);
  return read.text;
}

bool window_app::press_keys(const std::vector<std::string>& keys) {
  std::string script =
      "set -e\n"
      "wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^" +
      std::string(gtk_window_get_title(shell_->window())) +
      "$' | head -n 1)\n"
      "xdotool windowfocus --sync $wid\n"
      "xdotool key --delay 60";
  // Each key is quoted by itself, so bash passes it to xdotool as one argument.
  for (const auto& k : keys) script += " " + sh_quote(k);
  script += "\n";
  bool ok = run_script(script, 30);
  pump_for(0.3);
  return ok;
}

bool window_app::type_text(const std::string& text) {
  std::string script =
      "set -e\n"
      "wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^" +
      std::string(gtk_window_get_title(shell_->window())) +
      "$' | head -n 1)\n"
      "xdotool windowfocus --sync $wid\n"
      "xdotool type --delay 40 " +
      sh_quote(text) + "\n";
  // The limit is longer than for key presses because typing takes 40 ms a character: 1000
  // characters already need about 40 seconds.
  bool ok = run_script(script, 60);
  pump_for(0.3);
  return ok;
}

// The script runs on a worker thread because a synchronous spawn here would stop GTK from handling
// the very events the script sends. Status is -1 while it runs, 0 on success and 1 if bash could
// not start or exited otherwise; it is atomic because both threads use it.
bool window_app::run_script(const std::string& script, double timeout_s) {
  std::atomic<int> status{-1};
  std::thread runner([&] {
    const char* cmd[] = {"bash", "-c", script.c_str(), nullptr};
    int wait_status = 0;
    bool ran = g_spawn_sync(nullptr, const_cast<char**>(cmd), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                            nullptr, nullptr, nullptr, &wait_status, nullptr);
    status = ran && g_spawn_check_wait_status(wait_status, nullptr) ? 0 : 1;
  });
  pump_until([&] { return status.load() != -1; }, timeout_s);
  // The timeout bounds only the pumping: join still waits for bash to exit, which keeps the locals
  // used by the thread alive, and a script that ends late still reports its own status.
  runner.join();
  return status.load() == 0;
}

WebKitWebView* window_app::open_second_view(const std::string& uri) {
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 700);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  gtk_window_present(GTK_WINDOW(window));
  bool loaded = false;
  gulong id = g_signal_connect(view, "load-changed",
                               G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer data) {
                                 if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                               }),
                               &loaded);
  webkit_web_view_load_uri(view, uri.c_str());
  bool ok = pump_until([&] { return loaded; }, 30);
  // The handler writes to a local variable, so it is disconnected before this function returns or
  // throws.
  g_signal_handler_disconnect(view, id);
  if (!ok) throw std::runtime_error("the second view did not load " + uri);
  return view;
}

void window_app::reload() {
  // Cleared before the reload starts; otherwise the flag left from the previous load would end the
  // wait at once.
  loaded_ = false;
  shell_->reload();
  wait_loaded();
}

// Without the environment variable the folder is relative to the working directory. The
// screenshots folder is created along with it, and one that already exists is left as it is.
std::string window_app::output_dir() {
  const char* env = g_getenv("IVREL_TEST_OUTPUT");
  std::string dir = env ? env : "test-output";
  fs::create_directories(dir + "/screenshots");
  return dir;
}

std::string window_app::screenshot(const std::string& name) {
  struct state {
    bool done = false;
    GdkTexture* texture = nullptr;
  } st;
  pump_for(0.3);  // let the last change paint
  webkit_web_view_get_snapshot(
      shell_->view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* view, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<state*>(data);
        s->texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), res, nullptr);
        s->done = true;
      },
      &st);
  if (!pump_until([&] { return st.done; }, 20) || !st.texture)
    throw std::runtime_error("snapshot failed");
  // The name becomes the file name, so a second screenshot with the same name goes to the same
  // path.
  std::string path = output_dir() + "/screenshots/" + name + ".png";
  gdk_texture_save_to_png(st.texture, path.c_str());
  // The finish call handed over a reference to the texture, which is released once the file has
  // been written.
  g_object_unref(st.texture);
  return path;
}

}  // namespace ivrel::testing
