// The shell's own commands ("shell:…"), each allowed only when the window's
// permission grant holds its permission, and the events they subscribe to.
#include <nlohmann/json.hpp>

#include <optional>

#include "bridge.h"
#include "commands/open_outside.h"
#include "commands/path_ref.h"
#include "font_families.h"
#include "json_args.h"
#include "shell_private.h"
#include "timeline.h"
#include "window_text.h"

namespace ivrel::shell {
namespace {

using nlohmann::json;

constexpr std::string_view k_prefix = "shell:";

struct builtin {
  const char* name;
  const char* permission;
  // Answers JSON text, or throws std::runtime_error with the refusal.
  std::string (*run)(shell_state& s, const json& args);
  // Instead of `run`, for a command that answers later: takes the responder,
  // or throws std::runtime_error with the refusal before taking it.
  void (*run_later)(shell_state& s, const json& args, std::unique_ptr<responder>& reply) = nullptr;
  // When set, the command is taken only while this holds.
  bool (*taken)() = nullptr;
};

// The shell's commands carry names, flags and short lists.
constexpr std::size_t k_args_limit = std::size_t{1} << 20;

std::string app_name(shell_state& s, const json&) { return json(s.config->product_name).dump(); }
std::string app_version(shell_state& s, const json&) { return json(s.config->version).dump(); }

std::string event_subscribe(shell_state& s, const json& args) {
  if (!args.contains("event") || !args["event"].is_string())
    throw std::runtime_error("event.subscribe needs an event name");
  if (!args.contains("handler") || !args["handler"].is_number_unsigned())
    throw std::runtime_error("event.subscribe needs a handler id");
  subscription sub{s.next_subscription++, args["handler"].get<std::uint32_t>()};
  s.subscriptions[args["event"].get<std::string>()].push_back(sub);
  // Paths opened before the page listened arrive once it does.
  g_idle_add_once(
      +[](gpointer data) { flush_pending_open(*static_cast<shell_state*>(data)); }, &s);
  return std::to_string(sub.id);
}

std::string event_unsubscribe(shell_state& s, const json& args) {
  if (!args.contains("event") || !args["event"].is_string() || !args.contains("id") ||
      !args["id"].is_number_unsigned())
    throw std::runtime_error("event.unsubscribe needs an event name and a subscription id");
  auto& subs = s.subscriptions[args["event"].get<std::string>()];
  auto id = args["id"].get<std::uint32_t>();
  std::erase_if(subs, [id](const subscription& x) { return x.id == id; });
  return "null";
}

std::string window_title(shell_state& s, const json&) {
  const char* title = s.window ? gtk_window_get_title(s.window) : nullptr;
  return json(title ? title : "").dump();
}

std::string window_inner_size(shell_state& s, const json&) {
  int w = s.view ? gtk_widget_get_width(GTK_WIDGET(s.view)) : 0;
  int h = s.view ? gtk_widget_get_height(GTK_WIDGET(s.view)) : 0;
  return json{{"width", w}, {"height", h}}.dump();
}

std::string watch_start_cmd(shell_state& s, const json& args) {
  if (!args.contains("path") || !args["path"].is_string())
    throw std::runtime_error("watch.start needs a path");
  auto version = watch_start(s, path_of_ref(args["path"].get<std::string>()));
  if (!version) throw std::runtime_error(version.message());
  return version.value() ? json(*version.value()).dump() : "null";
}

std::string watch_stop_cmd(shell_state& s, const json&) {
  watch_stop(s);
  return "null";
}

std::string folder_watch_cmd(shell_state& s, const json& args) {
  if (!args.contains("path") || !args["path"].is_string())
    throw std::runtime_error("folder.watch needs a path");
  std::string error;
  if (!folder_watch_start(s, args["path"].get<std::string>(), error))
    throw std::runtime_error(error);
  return "null";
}

std::string folder_unwatch_cmd(shell_state& s, const json&) {
  folder_watch_stop(s);
  return "null";
}

// The window's own parts (menu bar, dialogs, the background shown before
// the page paints) follow the page's dark or light mode, kept for the next start.
std::string window_set_theme(shell_state& s, const json& args) {
  if (!args.contains("theme") || !args["theme"].is_string())
    throw std::runtime_error("window.setTheme needs a theme");
  show_mode(s, ui_mode_named(args["theme"].get<std::string>()));
  return "null";
}

void launch_take(shell_state& s, const json&, std::unique_ptr<responder>& reply) {
  take_launch(s, std::move(reply));
}

// The families of the page's font lists that this system resolves to nothing,
// asked once before the page lays out its first screen (font_families.h).
std::string fonts_unresolved(shell_state&, const json& args) {
  constexpr std::size_t k_max_families = 512;
  constexpr std::size_t k_max_name = 256;
  if (!args.contains("families") || !args["families"].is_array() ||
      args["families"].size() > k_max_families)
    throw std::runtime_error("fonts.unresolved needs a list of at most 512 family names");
  std::vector<std::string> families;
  for (const auto& family : args["families"]) {
    if (!family.is_string() || family.get_ref<const std::string&>().size() > k_max_name)
      throw std::runtime_error("fonts.unresolved needs family names of at most 256 bytes");
    families.push_back(family.get<std::string>());
  }
  return json(unresolved_families(families)).dump();
}

// The page's first screen is on: the window's own parts join it.
std::string window_shown(shell_state& s, const json&) {
  show_window_parts(s);
  return "null";
}

// The page's start-up marks, written beside the host's (timeline.h), while
// the timeline is on.
std::string timeline_report(shell_state&, const json& args) {
  if (!args.contains("marks") || !args["marks"].is_array())
    throw std::runtime_error("timeline.report needs marks");
  timeline::write(args["marks"].dump());
  return "null";
}

// The page closes the window once it has settled its unsaved edits with the user.
std::string window_close(shell_state& s, const json&) {
  g_idle_add_once(
      +[](gpointer data) { close_window_now(*static_cast<shell_state*>(data)); }, &s);
  return "null";
}

// A View menu toggle the page keeps as a preference, set to the stored value.
std::string menu_set_toggle(shell_state& s, const json& args) {
  if (!args.contains("item") || !args["item"].is_string() || !args.contains("on") ||
      !args["on"].is_boolean())
    throw std::runtime_error("menu.setToggle needs an item and a boolean");
  if (!set_menu_toggle(s, args["item"].get<std::string>(), args["on"].get<bool>()))
    throw std::runtime_error("no such toggle");
  return "null";
}

struct desktop_open_job {
  shell_state* s;
  std::string path;
  std::unique_ptr<responder> reply;
  std::optional<result<outside_file>> checked;
};

// A local file a document links to, handed to the desktop's default
// application once it is checked (on a worker thread: the check reads it):
// by its real path, and only while that still is the file checked.
void desktop_open(shell_state& s, const json& args, std::unique_ptr<responder>& reply) {
  if (!args.contains("path") || !args["path"].is_string())
    throw std::runtime_error("desktop.open needs a path");
  auto* job = new desktop_open_job{&s, path_of_ref(args["path"].get<std::string>()),
                                   std::move(reply), std::nullopt};
  GTask* task = g_task_new(
      nullptr, nullptr,
      +[](GObject*, GAsyncResult* res, gpointer) {
        auto* j = static_cast<desktop_open_job*>(g_task_get_task_data(G_TASK(res)));
        if (!*j->checked) return j->reply->reject(j->checked->message());
        if (j->s->options.before_hand_off) j->s->options.before_hand_off();
        auto uri = recheck_outside(j->checked->value());
        if (!uri) return j->reply->reject(uri.message());
        open_external(*j->s, uri.value());
        j->reply->resolve("null");
      },
      nullptr);
  g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<desktop_open_job*>(p); });
  g_task_run_in_thread(
      task, +[](GTask* t, gpointer, gpointer data, GCancellable*) {
        auto* j = static_cast<desktop_open_job*>(data);
        j->checked = check_outside(j->path);
        g_task_return_boolean(t, TRUE);
      });
  g_object_unref(task);
}

// The page learns at start whether the launch named paths: it reopens the last
// document and folder only when it did not.
std::string app_opened_with_paths(shell_state& s, const json&) {
  return s.opened_with_paths ? "true" : "false";
}

// The title names the open document: the page gives the name and whether it
// has unsaved edits, the window composes the rest (the page sets no title of
// its own choosing).
std::string window_set_document_title(shell_state& s, const json& args) {
  const bool named = args.contains("name") && (args["name"].is_string() || args["name"].is_null());
  if (!named || !args.contains("dirty") || !args["dirty"].is_boolean())
    throw std::runtime_error("window.setDocumentTitle needs a name (or null) and dirty");
  s.document_name = args["name"].is_string() ? args["name"].get<std::string>() : "";
  if (s.window)
    gtk_window_set_title(s.window, document_title(s.config->windows.front().title, s.document_name,
                                                  args["dirty"].get<bool>())
                                       .c_str());
  return "null";
}

// The document whose web images the reader allowed ("Load", or the standing
// preference), or null: the image space fetches web images for it alone.
std::string images_allow_web(shell_state& s, const json& args) {
  if (!args.contains("path") || !(args["path"].is_string() || args["path"].is_null()))
    throw std::runtime_error("images.allowWeb needs a path (or null)");
  allow_web_images(
      s, args["path"].is_string() ? std::optional(args["path"].get<std::string>()) : std::nullopt);
  return "null";
}

// A diagram drawn off the page, in the hidden diagram view: its SVG text, or
// the reason it was not drawn (diagram_view.cpp).
void diagram_draw(shell_state& s, const json& args, std::unique_ptr<responder>& reply) {
  auto request = diagram_request_of(args);
  if (!request) throw std::runtime_error(request.message());
  draw_diagram(s, std::move(request.value()), std::move(reply));
}

std::string menu_update(shell_state& s, const json& args) {
  update_menu(s, args);
  return "null";
}

std::string unsupported(shell_state&, const json&) {
  throw std::runtime_error("not supported by this shell");
}

constexpr builtin k_builtins[] = {
    {"shell:app.name", "app:allow-name", app_name},
    {"shell:app.version", "app:allow-version", app_version},
    {"shell:event.subscribe", "event:allow-subscribe", event_subscribe},
    {"shell:event.unsubscribe", "event:allow-unsubscribe", event_unsubscribe},
    {"shell:window.title", "window:allow-title", window_title},
    {"shell:window.innerSize", "window:allow-inner-size", window_inner_size},
    {"shell:watch.start", "watch:allow-start", watch_start_cmd},
    {"shell:watch.stop", "watch:allow-stop", watch_stop_cmd},
    {"shell:folder.watch", "watch:allow-folder", folder_watch_cmd},
    {"shell:folder.unwatch", "watch:allow-folder", folder_unwatch_cmd},
    {"shell:window.setTheme", "window:allow-set-theme", window_set_theme},
    {"shell:menu.setToggle", "menu:allow-set-toggle", menu_set_toggle},
    {"shell:desktop.open", "desktop:allow-open", nullptr, desktop_open},
    {"shell:window.setDocumentTitle", "window:allow-set-document-title", window_set_document_title},
    {"shell:app.openedWithPaths", "app:allow-opened-with-paths", app_opened_with_paths},
    {"shell:menu.update", "menu:allow-update", menu_update},
    {"shell:images.allowWeb", "images:allow-web", images_allow_web},
    {"shell:diagram.draw", "diagram:allow-draw", nullptr, diagram_draw},
    {"shell:launch.take", "launch:allow-take", nullptr, launch_take},
    {"shell:timeline.report", "timeline:allow-report", timeline_report, nullptr, timeline::enabled},
    {"shell:fonts.unresolved", "fonts:allow-unresolved", fonts_unresolved},
    {"shell:window.shown", "window:allow-shown", window_shown},
    {"shell:window.create", "window:allow-create", unsupported},
    {"shell:window.close", "window:allow-close", window_close},
    {"shell:window.setTitle", "window:allow-set-title", unsupported},
};

}  // namespace

bool handle_builtin(shell_state& s, const std::string& name, const std::string& args_json,
                    std::unique_ptr<responder>& reply) {
  if (name.compare(0, k_prefix.size(), k_prefix) != 0) return false;
  const builtin* b = nullptr;
  for (const auto& x : k_builtins)
    if (name == x.name) b = &x;
  if (!b) {
    reply->reject(not_found_message(name));
    return true;
  }
  if (!s.config->grant.allows(b->permission)) {
    reply->reject(name + " not allowed: the permission grant of window \"" +
                  s.config->grant.window + "\" does not hold " + b->permission);
    return true;
  }
  if (b->taken && !b->taken()) {
    reply->reject(name + ": not available in this run");
    return true;
  }
  auto args = parse_args(args_json, k_args_limit);
  if (!args) {
    reply->reject(name + ": arguments " + args.message());
    return true;
  }
  try {
    if (b->run_later)
      b->run_later(s, args.value(), reply);
    else
      reply->resolve(b->run(s, args.value()));
  } catch (const std::exception& e) {
    if (reply) reply->reject(name + ": " + e.what());
  }
  return true;
}

void emit_event(shell_state& s, const std::string& event, const std::string& payload) {
  auto it = s.subscriptions.find(event);
  if (it == s.subscriptions.end() || !s.view) return;
  for (const auto& sub : it->second) {
    std::string script = "window.__IVREL_EVENTS__&&window.__IVREL_EVENTS__.emit(" +
                         std::to_string(sub.handler) + ",{\"event\":" + json(event).dump() +
                         ",\"id\":" + std::to_string(sub.id) + ",\"payload\":" + payload + "});";
    webkit_web_view_evaluate_javascript(s.view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

void reset_subscriptions(shell_state& s) {
  s.subscriptions.clear();
  watch_stop(s);
  folder_watch_stop(s);
  reset_menu(s);
}

}  // namespace ivrel::shell
