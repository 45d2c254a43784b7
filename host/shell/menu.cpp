// The application menu's actions. Items that act on the window itself (Quit, Close
// Window, Full Screen, Minimize, Zoom, the editing commands but Select All in
// the editor) act here; every other item is the page's: choosing it sends the
// page a "menu" event naming it, and the page says which of its items can
// act, which are checked and what Open Recent lists (update_menu). Until it
// does, the page's items are disabled.
//
// Only Quit, Close Window and Full Screen get application accelerators:
// those are matched before the page sees a key, and the page owns the keys of
// its items. The others show their keys only. The menus themselves, their
// items and sections, are menu_bar.cpp's.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "shell_private.h"

namespace ivrel::shell {
namespace {

using nlohmann::json;

// The pointer is the shell_state given to install_menu, handed to GIO unowned as each handler's
// user data, so that object has to outlive the actions.
shell_state& state(gpointer data) { return *static_cast<shell_state*>(data); }

// Quit and Close Window take the same path: both only ask for a close through request_close, and
// neither stops the application here.
void on_quit(GSimpleAction*, GVariant*, gpointer data) { request_close(state(data)); }
void on_close_window(GSimpleAction*, GVariant*, gpointer data) { request_close(state(data)); }

// The direction comes from the window's present state, not from a remembered flag, so the item
// still does the right thing after the desktop has changed the window itself.
void on_fullscreen(GSimpleAction*, GVariant*, gpointer data) {
  auto& s = state(data);
  if (gtk_window_is_fullscreen(s.window))
    gtk_window_unfullscreen(s.window);
  else
    gtk_window_fullscreen(s.window);
}

void on_minimize(GSimpleAction*, GVariant*, gpointer data) {
  gtk_window_minimize(state(data).window);
}

// Zoom here is the window's size, toggled between maximized and normal; the page's own zoom goes
// through zoom-in, zoom-out and zoom-reset.
void on_zoom(GSimpleAction*, GVariant*, gpointer data) {
  auto& s = state(data);
  if (gtk_window_is_maximized(s.window))
    gtk_window_unmaximize(s.window);
  else
    gtk_window_maximize(s.window);
}

// Select All while the editor has the focus is the editor's own: the engine's
// command would select only the lines the editor has drawn. Whether it has
// the focus is asked of the page, which hears the choice as a "menu" event.
void select_all(shell_state& s) {
  static constexpr const char k_in_editor[] =
      "document.activeElement !== null && document.activeElement.closest('.editor') !== null";
  webkit_web_view_evaluate_javascript(
      s.view, k_in_editor, -1, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* res, gpointer data) {
        auto& st = state(data);
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), res, nullptr);
        const bool in_editor = value && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        if (st.view != WEBKIT_WEB_VIEW(view)) return;
        if (in_editor)
          emit_event(st, "menu", R"({"item":"select-all"})");
        else
          webkit_web_view_execute_editing_command(st.view, WEBKIT_EDITING_COMMAND_SELECT_ALL);
      },
      &s);
}

void on_edit(GSimpleAction* action, GVariant*, gpointer data) {
  auto& s = state(data);
  const char* name = g_action_get_name(G_ACTION(action));
  if (g_str_equal(name, "select-all")) {
    if (s.view) select_all(s);
    return;
  }
  const char* command = nullptr;
  if (g_str_equal(name, "undo")) command = WEBKIT_EDITING_COMMAND_UNDO;
  if (g_str_equal(name, "redo")) command = WEBKIT_EDITING_COMMAND_REDO;
  if (g_str_equal(name, "cut")) command = WEBKIT_EDITING_COMMAND_CUT;
  if (g_str_equal(name, "copy")) command = WEBKIT_EDITING_COMMAND_COPY;
  if (g_str_equal(name, "paste")) command = WEBKIT_EDITING_COMMAND_PASTE;
  if (command && s.view) webkit_web_view_execute_editing_command(s.view, command);
}

// The kinds of the page's actions.
enum class item_kind {
  plain,   // acts
  check,   // acts, and the page says whether it is checked
  choice,  // one of a set: the item's target is the choice, the page says which is current
  index,   // one of a list: the item's target is its place in the list
};

struct page_action {
  const char* name;  // the action's name, and the item the page hears of
  item_kind kind;
};

// Every action of the page's items. Their names are the page's names for them.
constexpr page_action k_page_actions[] = {
    {"open", item_kind::plain},          {"open-folder", item_kind::plain},
    {"open-recent", item_kind::index},   {"clear-recent", item_kind::plain},
    {"save", item_kind::plain},          {"export", item_kind::plain},
    {"print", item_kind::plain},         {"close-document", item_kind::plain},
    {"find", item_kind::plain},          {"find-next", item_kind::plain},
    {"find-previous", item_kind::plain}, {"replace", item_kind::plain},
    {"view", item_kind::choice},         {"outline", item_kind::check},
    {"folder-tree", item_kind::check},   {"zoom-in", item_kind::plain},
    {"zoom-out", item_kind::plain},      {"zoom-reset", item_kind::plain},
    {"mode", item_kind::choice},         {"back", item_kind::plain},
    {"forward", item_kind::plain},       {"shortcuts", item_kind::plain},
    {"about", item_kind::plain},         {"find-in-folder", item_kind::plain},
};

// Builds the event from the action's name and the chosen item's target. Choosing Raw sends
// {"item":"view","value":"raw"}, the third recent entry sends {"item":"open-recent","value":2},
// and Save sends no value. The action's state is not touched: with a handler on "activate", GIO
// leaves it alone, so a check mark moves only when the page answers through update_menu.
void on_page_item(GSimpleAction* action, GVariant* target, gpointer data) {
  json payload{{"item", g_action_get_name(G_ACTION(action))}};
  // Activation without a target passes null, so the target is tested before its type is.
  if (target && g_variant_is_of_type(target, G_VARIANT_TYPE_STRING))
    payload["value"] = g_variant_get_string(target, nullptr);
  else if (target && g_variant_is_of_type(target, G_VARIANT_TYPE_UINT32))
    payload["value"] = g_variant_get_uint32(target);
  emit_event(state(data), "menu", payload.dump());
}

// The kind fixes the action's parameter and state types, which must agree with the targets the
// menu items carry and with what update_menu later sets. A check has a boolean state and no
// parameter; a choice has a string for both, so GTK can mark the item whose target equals the
// state; an index takes a number and keeps no state. The caller owns the returned reference.
GSimpleAction* make_page_action(const page_action& a) {
  switch (a.kind) {
    case item_kind::check:
      return g_simple_action_new_stateful(a.name, nullptr, g_variant_new_boolean(FALSE));
    case item_kind::choice:
      return g_simple_action_new_stateful(a.name, G_VARIANT_TYPE_STRING, g_variant_new_string(""));
    case item_kind::index:
      return g_simple_action_new(a.name, G_VARIANT_TYPE_UINT32);
    case item_kind::plain:
      break;
  }
  return g_simple_action_new(a.name, nullptr);
}

// Compares by content, so a key from the page's JSON can be looked up. The result points into the
// constant table and needs no freeing; null means the page named something that is not one of its
// items, which update_menu refuses.
const page_action* find_page_action(std::string_view name) {
  for (const auto& a : k_page_actions)
    if (name == a.name) return &a;
  return nullptr;
}

// The pointer is borrowed from the application's action map, so callers must not release it. It is
// null when no such action is registered.
GSimpleAction* lookup(shell_state& s, const char* name) {
  return G_SIMPLE_ACTION(g_action_map_lookup_action(G_ACTION_MAP(s.app), name));
}

// An item the page owns through its own event: the page hears the choice as a
// "menu-command" event (it is always enabled).
void on_page_command(GSimpleAction* action, GVariant*, gpointer data) {
  // The name goes into the JSON unescaped, so an action wired to this handler needs a name without
  // quotes or backslashes. Extended Markdown gives {"command":"extended-markdown"}.
  std::string payload = "{\"command\":\"";
  payload += g_action_get_name(G_ACTION(action));
  payload += "\"}";
  emit_event(state(data), "menu-command", payload);
}

// The View menu's toggles whose state the page keeps as preferences: the
// page sets them at start and hears each change the user makes here as the
// "menu-toggle" event.
constexpr const char* k_page_toggles[] = {"remote-images", "http-images", "single-keys",
                                          "line-numbers",  "spelling",    "preview-beside"};

// Keeps set_menu_toggle to these boolean actions; the others hold a state of another type, have
// none, or are set through update_menu.
bool is_page_toggle(std::string_view item) {
  for (const char* t : k_page_toggles)
    if (item == t) return true;
  return false;
}

// Runs as the "change-state" handler, with the requested value rather than the present one. GIO
// does not apply a requested state once a handler is connected, so the set_menu_toggle call is
// what moves the check mark.
void on_page_toggle(GSimpleAction* action, GVariant* value, gpointer data) {
  auto& s = state(data);
  std::string item = g_action_get_name(G_ACTION(action));
  bool on = g_variant_get_boolean(value);
  // Set before the page is told, so that the shell's own state is already up to date if the page
  // reacts to the event.
  set_menu_toggle(s, item, on);
  emit_event(s, "menu-toggle",
             R"({"item":")" + item + R"(","on":)" + (on ? "true" : "false") + "}");
}

}  // namespace

void install_menu(shell_state& s) {
  static const GActionEntry k_actions[] = {
      {"quit", on_quit, nullptr, nullptr, nullptr, {}},
      {"close-window", on_close_window, nullptr, nullptr, nullptr, {}},
      {"fullscreen", on_fullscreen, nullptr, nullptr, nullptr, {}},
      {"minimize", on_minimize, nullptr, nullptr, nullptr, {}},
      {"zoom", on_zoom, nullptr, nullptr, nullptr, {}},
      {"undo", on_edit, nullptr, nullptr, nullptr, {}},
      {"redo", on_edit, nullptr, nullptr, nullptr, {}},
      {"cut", on_edit, nullptr, nullptr, nullptr, {}},
      {"copy", on_edit, nullptr, nullptr, nullptr, {}},
      {"paste", on_edit, nullptr, nullptr, nullptr, {}},
      {"select-all", on_edit, nullptr, nullptr, nullptr, {}},
      {"extended-markdown", on_page_command, nullptr, nullptr, nullptr, {}},
      {"remote-images", nullptr, nullptr, "false", on_page_toggle, {}},
      {"http-images", nullptr, nullptr, "false", on_page_toggle, {}},
      {"single-keys", nullptr, nullptr, "true", on_page_toggle, {}},
      {"line-numbers", nullptr, nullptr, "false", on_page_toggle, {}},
      {"spelling", nullptr, nullptr, "false", on_page_toggle, {}},
      {"preview-beside", nullptr, nullptr, "false", on_page_toggle, {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(s.app), k_actions, G_N_ELEMENTS(k_actions), &s);
  for (const auto& a : k_page_actions) {
    GSimpleAction* action = make_page_action(a);
    g_simple_action_set_enabled(action, FALSE);
    g_signal_connect(action, "activate", G_CALLBACK(on_page_item), &s);
    g_action_map_add_action(G_ACTION_MAP(s.app), G_ACTION(action));
    g_object_unref(action);
  }

  const char* quit_accels[] = {"<Control>q", nullptr};
  const char* close_accels[] = {"<Control>w", nullptr};
  const char* fullscreen_accels[] = {"F11", nullptr};
  gtk_application_set_accels_for_action(s.app, "app.quit", quit_accels);
  gtk_application_set_accels_for_action(s.app, "app.close-window", close_accels);
  gtk_application_set_accels_for_action(s.app, "app.fullscreen", fullscreen_accels);

  GMenu* bar = build_menu_bar(s);
  gtk_application_set_menubar(s.app, G_MENU_MODEL(bar));
  g_object_unref(bar);
}

bool set_menu_toggle(shell_state& s, const std::string& item, bool on) {
  if (!is_page_toggle(item) || !s.app) return false;
  GAction* action = g_action_map_lookup_action(G_ACTION_MAP(s.app), item.c_str());
  if (!action) return false;
  g_simple_action_set_state(G_SIMPLE_ACTION(action), g_variant_new_boolean(on));
  if (item == "http-images") s.http_images = on;
  if (item == "spelling") set_spelling(s, on);
  return true;
}

void update_menu(shell_state& s, const json& update) {
  // Checked whole before anything changes, so a refused update changes nothing.
  if (!update.is_object()) throw std::runtime_error("menu.update needs an object");
  const json none = json::object();
  const json& enabled = update.value("enabled", none);
  const json& checked = update.value("state", none);
  if (!enabled.is_object() || !checked.is_object())
    throw std::runtime_error("menu.update: enabled and state must be objects");
  for (const auto& [name, on] : enabled.items()) {
    if (!find_page_action(name)) throw std::runtime_error("menu.update: no item " + name);
    if (!on.is_boolean()) throw std::runtime_error("menu.update: " + name + " needs true or false");
  }
  for (const auto& [name, value] : checked.items()) {
    const page_action* a = find_page_action(name);
    bool fits = a && ((a->kind == item_kind::check && value.is_boolean()) ||
                      (a->kind == item_kind::choice && value.is_string()));
    if (!fits) throw std::runtime_error("menu.update: no state " + name + " of that kind");
  }
  const json& recent = update.value("recent", json::array());
  if (!recent.is_array() ||
      !std::all_of(recent.begin(), recent.end(), [](const json& l) { return l.is_string(); }))
    throw std::runtime_error("menu.update: recent must be a list of labels");

  for (const auto& [name, on] : enabled.items())
    g_simple_action_set_enabled(lookup(s, name.c_str()), on.get<bool>());
  for (const auto& [name, value] : checked.items()) {
    GVariant* v = value.is_boolean() ? g_variant_new_boolean(value.get<bool>())
                                     : g_variant_new_string(value.get<std::string>().c_str());
    g_simple_action_set_state(lookup(s, name.c_str()), v);
  }
  if (update.contains("recent")) set_recent_items(s, recent);
}

// Puts the page's items back to disabled and empties Open Recent. Check marks and choices keep
// their last state, and the image toggles and the shell's own items are left as they are.
void reset_menu(shell_state& s) {
  if (!s.app) return;
  for (const auto& a : k_page_actions)
    if (GSimpleAction* action = lookup(s, a.name)) g_simple_action_set_enabled(action, FALSE);
  if (s.recent_items) g_menu_remove_all(s.recent_items);
}

}  // namespace ivrel::shell
