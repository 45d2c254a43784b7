// The standard application menu. Only Quit, Close Window and Full Screen get
// keyboard accelerators: application accelerators are matched before the page
// sees a key, and the page owns Ctrl+S, Ctrl+=, Ctrl++, Ctrl+- and Ctrl+0.
#include "dialogs.h"
#include "shell_private.h"

namespace ivrel::shell {
namespace {

shell_state& state(gpointer data) { return *static_cast<shell_state*>(data); }

void on_about(GSimpleAction*, GVariant*, gpointer data) {
  auto& s = state(data);
  gtk_show_about_dialog(s.window, "program-name", s.config->product_name.c_str(), "version",
                        s.config->version.c_str(), "comments", s.config->description.c_str(),
                        "logo-icon-name", s.config->identifier.c_str(), nullptr);
}

void on_quit(GSimpleAction*, GVariant*, gpointer data) { request_close(state(data)); }
void on_close_window(GSimpleAction*, GVariant*, gpointer data) { request_close(state(data)); }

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

void on_zoom(GSimpleAction*, GVariant*, gpointer data) {
  auto& s = state(data);
  if (gtk_window_is_maximized(s.window))
    gtk_window_unmaximize(s.window);
  else
    gtk_window_maximize(s.window);
}

void on_edit(GSimpleAction* action, GVariant*, gpointer data) {
  auto& s = state(data);
  const char* name = g_action_get_name(G_ACTION(action));
  const char* command = nullptr;
  if (g_str_equal(name, "undo")) command = WEBKIT_EDITING_COMMAND_UNDO;
  if (g_str_equal(name, "redo")) command = WEBKIT_EDITING_COMMAND_REDO;
  if (g_str_equal(name, "cut")) command = WEBKIT_EDITING_COMMAND_CUT;
  if (g_str_equal(name, "copy")) command = WEBKIT_EDITING_COMMAND_COPY;
  if (g_str_equal(name, "paste")) command = WEBKIT_EDITING_COMMAND_PASTE;
  if (g_str_equal(name, "select-all")) command = WEBKIT_EDITING_COMMAND_SELECT_ALL;
  if (command && s.view) webkit_web_view_execute_editing_command(s.view, command);
}

// Items the page owns: the page hears the choice as a "menu-command" event.
void on_page_command(GSimpleAction* action, GVariant*, gpointer data) {
  std::string payload = "{\"command\":\"";
  payload += g_action_get_name(G_ACTION(action));
  payload += "\"}";
  emit_event(state(data), "menu-command", payload);
}

void add_item(GMenu* menu, const char* label, const char* action, const char* accel = nullptr) {
  GMenuItem* item = g_menu_item_new(label, action);
  if (accel) g_menu_item_set_attribute(item, "accel", "s", accel);
  g_menu_append_item(menu, item);
  g_object_unref(item);
}

void add_submenu(GMenu* bar, const char* label, GMenu* menu) {
  g_menu_append_submenu(bar, label, G_MENU_MODEL(menu));
  g_object_unref(menu);
}

}  // namespace

void install_menu(shell_state& s) {
  static const GActionEntry k_actions[] = {
      {"about", on_about, nullptr, nullptr, nullptr, {}},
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
  };
  g_action_map_add_action_entries(G_ACTION_MAP(s.app), k_actions, G_N_ELEMENTS(k_actions), &s);

  const char* quit_accels[] = {"<Control>q", nullptr};
  const char* close_accels[] = {"<Control>w", nullptr};
  const char* fullscreen_accels[] = {"F11", nullptr};
  gtk_application_set_accels_for_action(s.app, "app.quit", quit_accels);
  gtk_application_set_accels_for_action(s.app, "app.close-window", close_accels);
  gtk_application_set_accels_for_action(s.app, "app.fullscreen", fullscreen_accels);

  GMenu* bar = g_menu_new();
  GMenu* app_menu = g_menu_new();
  std::string about = "About " + s.config->product_name;
  add_item(app_menu, about.c_str(), "app.about");
  add_item(app_menu, "Quit", "app.quit", "<Control>q");
  add_submenu(bar, s.config->product_name.c_str(), app_menu);

  GMenu* file = g_menu_new();
  add_item(file, "Close Window", "app.close-window", "<Control>w");
  add_submenu(bar, "File", file);

  // Shown with their usual keys, which the web view handles itself.
  GMenu* edit = g_menu_new();
  add_item(edit, "Undo", "app.undo", "<Control>z");
  add_item(edit, "Redo", "app.redo", "<Control><Shift>z");
  add_item(edit, "Cut", "app.cut", "<Control>x");
  add_item(edit, "Copy", "app.copy", "<Control>c");
  add_item(edit, "Paste", "app.paste", "<Control>v");
  add_item(edit, "Select All", "app.select-all", "<Control>a");
  add_submenu(bar, "Edit", edit);

  GMenu* view = g_menu_new();
  add_item(view, "Toggle Full Screen", "app.fullscreen", "F11");
  add_item(view, "Extended Markdown", "app.extended-markdown");
  add_submenu(bar, "View", view);

  GMenu* window = g_menu_new();
  add_item(window, "Minimize", "app.minimize");
  add_item(window, "Zoom", "app.zoom");
  add_item(window, "Close Window", "app.close-window", "<Control>w");
  add_submenu(bar, "Window", window);

  add_submenu(bar, "Help", g_menu_new());

  gtk_application_set_menubar(s.app, G_MENU_MODEL(bar));
  g_object_unref(bar);
}

}  // namespace ivrel::shell
