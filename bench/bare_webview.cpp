// The web engine's floor: one GTK window holding one WebKitGTK web view that
// shows an HTML file, with nothing of the app's own (no packaged page, no
// script, no bridge, no worker). Set up as the app sets the engine up (the
// same renderer, acceleration policy and cache model, the same window size),
// so its start-up and memory are what any reader on this engine pays before
// it shows a document.
//
// usage: ivrel_bare_webview FILE.html
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>

namespace {

void on_activate(GtkApplication* app, gpointer data) {
  const char* uri = static_cast<const char*>(data);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_javascript(settings, FALSE);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(context);
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  gtk_window_present(GTK_WINDOW(window));
}

// Ctrl+Q closes it, as the benchmark closes every app it measures.
void on_startup(GtkApplication* app, gpointer) {
  GSimpleAction* quit = g_simple_action_new("quit", nullptr);
  g_signal_connect_swapped(quit, "activate", G_CALLBACK(g_application_quit), app);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(quit));
  g_object_unref(quit);
  const char* keys[] = {"<Control>q", nullptr};
  gtk_application_set_accels_for_action(app, "app.quit", keys);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.html\n", argv[0]);
    return 2;
  }
  g_setenv("GSK_RENDERER", "cairo", FALSE);
  GFile* file = g_file_new_for_commandline_arg(argv[1]);
  char* uri = g_file_get_uri(file);
  g_object_unref(file);
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "startup", G_CALLBACK(on_startup), nullptr);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), uri);
  char* args[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(app), 1, args);
  g_object_unref(app);
  g_free(uri);
  return status;
}
