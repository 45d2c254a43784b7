// The shell's own commands ("shell:…"), each allowed only when the window's
// permission grant holds its permission, and the events they subscribe to.
#include <nlohmann/json.hpp>

#include "bridge.h"
#include "commands/path_ref.h"
#include "shell_private.h"

namespace ivrel::shell {
namespace {

using nlohmann::json;

constexpr std::string_view k_prefix = "shell:";

struct builtin {
  const char* name;
  const char* permission;
  // Answers JSON text, or throws std::runtime_error with the refusal.
  std::string (*run)(shell_state& s, const json& args);
};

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

// The window's own parts (menu bar, dialogs) follow the page's dark or light mode.
std::string window_set_theme(shell_state&, const json& args) {
  if (!args.contains("theme") || !args["theme"].is_string())
    throw std::runtime_error("window.setTheme needs a theme");
  bool dark = args["theme"].get<std::string>() == "dark";
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  return "null";
}

// The page closes the window once it has settled its unsaved edits with the user.
std::string window_close(shell_state& s, const json&) {
  g_idle_add_once(
      +[](gpointer data) { close_window_now(*static_cast<shell_state*>(data)); }, &s);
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
  try {
    json args = json::parse(args_json.empty() ? "{}" : args_json);
    reply->resolve(b->run(s, args));
  } catch (const std::exception& e) {
    reply->reject(name + ": " + e.what());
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
}

}  // namespace ivrel::shell
