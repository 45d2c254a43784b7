// The application menu bar as a model: its menus, their sections and items
// with the actions they name and the keys they show, and Open Recent's list.
// What each action does is menu.cpp's.
#include <string>

#include <nlohmann/json.hpp>

#include "shell_private.h"
#include "window_text.h"

namespace ivrel::shell {
namespace {

using nlohmann::json;

void add_item(GMenu* menu, const char* label, const char* action, const char* accel = nullptr) {
  GMenuItem* item = g_menu_item_new(label, action);
  if (accel) g_menu_item_set_attribute(item, "accel", "s", accel);
  g_menu_append_item(menu, item);
  g_object_unref(item);
}

void add_choice(GMenu* menu, const char* label, const char* action, const char* value) {
  GMenuItem* item = g_menu_item_new(label, nullptr);
  g_menu_item_set_action_and_target_value(item, action, g_variant_new_string(value));
  g_menu_append_item(menu, item);
  g_object_unref(item);
}

// Appends `section` as a section of `menu` and gives up this reference to it.
void add_section(GMenu* menu, GMenu* section) {
  g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
  g_object_unref(section);
}

void add_submenu(GMenu* bar, const char* label, GMenu* menu) {
  g_menu_append_submenu(bar, label, G_MENU_MODEL(menu));
  g_object_unref(menu);
}

GMenu* file_menu(shell_state& s) {
  GMenu* file = g_menu_new();
  GMenu* open = g_menu_new();
  add_item(open, "Open…", "app.open", "<Control>o");
  add_item(open, "Open Folder…", "app.open-folder");
  GMenu* recent = g_menu_new();
  s.recent_items = g_menu_new();
  add_section(recent, s.recent_items);
  GMenu* clear = g_menu_new();
  add_item(clear, "Clear Recent", "app.clear-recent");
  add_section(recent, clear);
  add_submenu(open, "Open Recent", recent);
  add_section(file, open);

  GMenu* document = g_menu_new();
  add_item(document, "Save", "app.save", "<Control>s");
  add_item(document, "Generate HTML", "app.export");
  add_item(document, "Print…", "app.print", "<Control>p");
  add_item(document, "Close Document", "app.close-document");
  add_section(file, document);

  GMenu* end = g_menu_new();
  add_item(end, "Close Window", "app.close-window", "<Control>w");
  add_item(end, "Quit", "app.quit", "<Control>q");
  add_section(file, end);
  return file;
}

GMenu* edit_menu() {
  // Shown with their usual keys, which the web view handles itself.
  GMenu* edit = g_menu_new();
  GMenu* editing = g_menu_new();
  add_item(editing, "Undo", "app.undo", "<Control>z");
  add_item(editing, "Redo", "app.redo", "<Control><Shift>z");
  add_item(editing, "Cut", "app.cut", "<Control>x");
  add_item(editing, "Copy", "app.copy", "<Control>c");
  add_item(editing, "Paste", "app.paste", "<Control>v");
  add_item(editing, "Select All", "app.select-all", "<Control>a");
  add_section(edit, editing);
  GMenu* find = g_menu_new();
  add_item(find, "Find…", "app.find", "<Control>f");
  add_item(find, "Find in Folder…", "app.find-in-folder", "<Control><Shift>f");
  add_item(find, "Find Next", "app.find-next", "<Control>g");
  add_item(find, "Find Previous", "app.find-previous", "<Control><Shift>g");
  add_item(find, "Replace…", "app.replace", "<Control>h");
  add_section(edit, find);
  return edit;
}

GMenu* view_menu() {
  GMenu* view = g_menu_new();
  GMenu* mode = g_menu_new();
  add_choice(mode, "Rendered", "app.view", "rendered");
  add_choice(mode, "Raw", "app.view", "raw");
  add_section(view, mode);
  GMenu* panes = g_menu_new();
  add_item(panes, "Outline", "app.outline", "<Control><Shift>o");
  add_item(panes, "Folder Tree", "app.folder-tree");
  add_section(view, panes);
  GMenu* zoom = g_menu_new();
  add_item(zoom, "Zoom In", "app.zoom-in", "<Control>plus");
  add_item(zoom, "Zoom Out", "app.zoom-out", "<Control>minus");
  add_item(zoom, "Reset Zoom", "app.zoom-reset", "<Control>0");
  add_section(view, zoom);
  GMenu* look = g_menu_new();
  add_choice(look, "Dark", "app.mode", "dark");
  add_choice(look, "Light", "app.mode", "light");
  add_section(view, look);
  // Options for how documents show.
  GMenu* options = g_menu_new();
  add_item(options, "Extended Markdown", "app.extended-markdown");
  add_section(view, options);
  GMenu* editor = g_menu_new();
  add_item(editor, "Preview Beside the Editor", "app.preview-beside", "<Control><Shift>p");
  add_item(editor, "Line Numbers", "app.line-numbers");
  add_item(editor, "Check Spelling", "app.spelling");
  add_section(view, editor);
  GMenu* images = g_menu_new();
  add_item(images, "Always load remote images", "app.remote-images");
  add_item(images, "Allow plain-HTTP images", "app.http-images");
  add_section(view, images);
  GMenu* keys = g_menu_new();
  add_item(keys, "Single-Key Navigation", "app.single-keys");
  add_section(view, keys);
  GMenu* window = g_menu_new();
  add_item(window, "Full Screen", "app.fullscreen", "F11");
  add_section(view, window);
  return view;
}

GMenu* go_menu() {
  GMenu* go = g_menu_new();
  add_item(go, "Back", "app.back", "<Alt>Left");
  add_item(go, "Forward", "app.forward", "<Alt>Right");
  return go;
}

GMenu* window_menu() {
  GMenu* window = g_menu_new();
  add_item(window, "Minimize", "app.minimize");
  add_item(window, "Zoom", "app.zoom");
  add_item(window, "Close Window", "app.close-window", "<Control>w");
  return window;
}

GMenu* help_menu(shell_state& s) {
  GMenu* help = g_menu_new();
  add_item(help, "Keyboard Shortcuts", "app.shortcuts", "F1");
  std::string about = "About " + s.config->product_name;
  add_item(help, about.c_str(), "app.about");
  return help;
}

}  // namespace

void set_recent_items(shell_state& s, const json& labels) {
  if (!s.recent_items) return;
  g_menu_remove_all(s.recent_items);
  guint32 i = 0;
  for (const auto& label : labels) {
    std::string shown = menu_label(shown_name(label.get<std::string>()));
    GMenuItem* item = g_menu_item_new(shown.c_str(), nullptr);
    g_menu_item_set_action_and_target_value(item, "app.open-recent", g_variant_new_uint32(i++));
    g_menu_append_item(s.recent_items, item);
    g_object_unref(item);
  }
}

GMenu* build_menu_bar(shell_state& s) {
  GMenu* bar = g_menu_new();
  // The menu titled with the product name, as the desktop shell has always had it.
  GMenu* app_menu = g_menu_new();
  std::string about = "About " + s.config->product_name;
  add_item(app_menu, about.c_str(), "app.about");
  add_item(app_menu, "Quit", "app.quit", "<Control>q");
  add_submenu(bar, s.config->product_name.c_str(), app_menu);

  add_submenu(bar, "File", file_menu(s));
  add_submenu(bar, "Edit", edit_menu());
  add_submenu(bar, "View", view_menu());
  add_submenu(bar, "Go", go_menu());
  add_submenu(bar, "Window", window_menu());
  add_submenu(bar, "Help", help_menu(s));
  return bar;
}

}  // namespace ivrel::shell
