// The view's context menu keeps what works on the page (copying, selecting,
// editing, media controls) and loses the engine's downloads and navigations.
#pragma once

#include <webkit/webkit.h>

namespace ivrel::shell {

// False for the items that would download, open another window or page, or
// reload, go back, forward or stop the app's page.
bool context_action_allowed(WebKitContextMenuAction action);

// Removes from `menu` and its submenus every item that is not allowed, then
// the separators left at either end or next to each other. Main thread only.
void strip_context_menu(WebKitContextMenu* menu);

}  // namespace ivrel::shell
