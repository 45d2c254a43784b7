// Drops on the window: the shell takes every drag over the view (the page
// sees no drag events) and sends dropped files to the page as "file-drop".
#include "commands/json_string.h"
#include "commands/path_ref.h"
#include "shell_private.h"

namespace ivrel::shell {
namespace {

std::string position_json(shell_state& s, GtkWidget* from, double x, double y) {
  double wx = x, wy = y;
  if (from && s.window)
    gtk_widget_translate_coordinates(from, GTK_WIDGET(s.window), x, y, &wx, &wy);
  std::string out = "{\"x\":" + std::to_string(wx) + ",\"y\":" + std::to_string(wy) + "}";
  return out;
}

gboolean on_drop(GtkDropTarget* target, const GValue* value, double x, double y, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  if (!G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return FALSE;
  std::vector<std::string> paths;
  auto* files = static_cast<GdkFileList*>(g_value_get_boxed(value));
  GSList* list = gdk_file_list_get_files(files);
  for (GSList* l = list; l; l = l->next) {
    if (char* p = g_file_get_path(G_FILE(l->data))) {
      paths.emplace_back(p);
      g_free(p);
    }
  }
  g_slist_free(list);
  GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(target));
  double wx = x, wy = y;
  if (widget && s.window)
    gtk_widget_translate_coordinates(widget, GTK_WIDGET(s.window), x, y, &wx, &wy);
  deliver_drop(s, paths, wx, wy);
  return TRUE;
}

GdkDragAction on_motion(GtkDropTarget* target, double x, double y, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(target));
  emit_event(s, "file-drag-over", "{\"position\":" + position_json(s, widget, x, y) + "}");
  return GDK_ACTION_COPY;
}

GdkDragAction on_enter(GtkDropTarget* target, double x, double y, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(target));
  emit_event(s, "file-drag-enter", "{\"position\":" + position_json(s, widget, x, y) + "}");
  return GDK_ACTION_COPY;
}

void on_leave(GtkDropTarget* /*target*/, gpointer data) {
  emit_event(*static_cast<shell_state*>(data), "file-drag-leave", "{}");
}

// WebKit's own drop target would hand the page drag events and let a drop
// navigate the view; the shell's target replaces it.
void remove_view_drop_targets(GtkWidget* view) {
  GListModel* controllers = gtk_widget_observe_controllers(view);
  std::vector<GtkEventController*> found;
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* c = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_DROP_TARGET_ASYNC(c) || GTK_IS_DROP_TARGET(c)) found.push_back(c);
    g_object_unref(c);
  }
  g_object_unref(controllers);
  for (auto* c : found) gtk_widget_remove_controller(view, c);
}

}  // namespace

void install_drop_target(shell_state& s, GtkWidget* parent) {
  remove_view_drop_targets(GTK_WIDGET(s.view));
  GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
  g_signal_connect(target, "drop", G_CALLBACK(on_drop), &s);
  g_signal_connect(target, "enter", G_CALLBACK(on_enter), &s);
  g_signal_connect(target, "motion", G_CALLBACK(on_motion), &s);
  g_signal_connect(target, "leave", G_CALLBACK(on_leave), &s);
  gtk_widget_add_controller(parent, GTK_EVENT_CONTROLLER(target));
}

void deliver_drop(shell_state& s, const std::vector<std::string>& paths, double x, double y,
                  bool launched) {
  std::string payload = "{\"paths\":[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i) payload += ",";
    // The exact form, so a name that is not UTF-8 still names its file.
    append_json_string(payload, path_ref(paths[i]));
  }
  payload += "],\"position\":{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
  // Opened from a command line or a launch: the page says so when none of
  // them is a document, where a drop of the same says nothing.
  if (launched) payload += ",\"launched\":true";
  payload += "}";
  emit_event(s, "file-drop", payload);
}

void open_paths(shell_state& s, const std::vector<std::string>& paths) {
  s.pending_open.insert(s.pending_open.end(), paths.begin(), paths.end());
  flush_pending_open(s);
}

void flush_pending_open(shell_state& s) {
  auto it = s.subscriptions.find("file-drop");
  if (s.pending_open.empty() || it == s.subscriptions.end() || it->second.empty()) return;
  std::vector<std::string> paths;
  paths.swap(s.pending_open);
  deliver_drop(s, paths, 0, 0, true);
}

}  // namespace ivrel::shell
