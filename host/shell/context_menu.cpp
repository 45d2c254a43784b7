// The view's context menu without the engine's downloads and navigations, and
// with the editor's own Select All in the editor.
#include "context_menu.h"

#include <vector>

#include "shell_private.h"

namespace ivrel::shell {
namespace {

void drop_stray_separators(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> stray;
  WebKitContextMenuItem* previous = nullptr;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    bool separator = webkit_context_menu_item_is_separator(item);
    if (separator && (!previous || webkit_context_menu_item_is_separator(previous)))
      stray.push_back(item);
    else
      previous = item;
  }
  if (previous && webkit_context_menu_item_is_separator(previous)) stray.push_back(previous);
  for (auto* item : stray) webkit_context_menu_remove(menu, item);
}

// In an editable field, Select All goes through the window's own action,
// which leaves it to the editor while the editor has the focus: the engine's
// would select only the lines the editor has drawn.
void route_select_all(shell_state& s, WebKitContextMenu* menu) {
  GAction* action = g_action_map_lookup_action(G_ACTION_MAP(s.app), "select-all");
  if (!action) return;
  guint at = 0;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next, ++at) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    if (webkit_context_menu_item_get_stock_action(item) != WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL)
      continue;
    webkit_context_menu_remove(menu, item);
    webkit_context_menu_insert(
        menu, webkit_context_menu_item_new_from_gaction(action, "Select _All", nullptr),
        static_cast<gint>(at));
    return;
  }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                         gpointer data) {
  strip_context_menu(menu);
  if (webkit_hit_test_result_context_is_editable(hit))
    route_select_all(*static_cast<shell_state*>(data), menu);
  return webkit_context_menu_get_n_items(menu) == 0;  // nothing left: no menu at all
}

}  // namespace

bool context_action_allowed(WebKitContextMenuAction action) {
  switch (action) {
    // Files written to disk by the engine: the app offers no downloads.
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
    // Other windows: the app has one.
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
    // Navigations of the page itself, which the view refuses anyway; a reload
    // would also lose unsaved edits.
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      return false;
    default:
      return true;
  }
}

void strip_context_menu(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> gone;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    if (WebKitContextMenu* sub = webkit_context_menu_item_get_submenu(item)) {
      strip_context_menu(sub);
      if (webkit_context_menu_get_n_items(sub) == 0) gone.push_back(item);
    } else if (!webkit_context_menu_item_is_separator(item) &&
               !context_action_allowed(webkit_context_menu_item_get_stock_action(item))) {
      gone.push_back(item);
    }
  }
  for (auto* item : gone) webkit_context_menu_remove(menu, item);
  drop_stray_separators(menu);
}

void install_context_menu_filter(shell_state& s) {
  g_signal_connect(s.view, "context-menu", G_CALLBACK(on_context_menu), &s);
}

}  // namespace ivrel::shell
