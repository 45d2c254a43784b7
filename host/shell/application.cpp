// The GTK application and its one main window holding the web view.
#include <malloc.h>
#include <cstdio>
#include <string>

#include "dialogs.h"
#include "shell_private.h"
#include "timeline.h"
#include "x11_background.h"

namespace ivrel::shell {
namespace {

// Once the page's first screen is on, its start-up requests are over by then.
constexpr int k_trim_after_shown_ms = 1000;

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED) timeline::mark("web process up");
  if (event == WEBKIT_LOAD_COMMITTED) {
    timeline::mark("page loaded");
    // A new page keeps none of the old page's subscriptions, nor its web images' grant.
    reset_subscriptions(*static_cast<shell_state*>(data));
    allow_web_images(*static_cast<shell_state*>(data), std::nullopt);
    drop_waiting_diagrams(*static_cast<shell_state*>(data));
  }
}

// The window and the view show the page's background from their first frame,
// so that the page's first paint changes nothing but what it draws on it.
void paint_background(shell_state& s) {
  const std::string colour(background_of(s.mode));
  if (!s.colours) {
    s.colours = gtk_css_provider_new();
    gtk_style_context_add_provider_for_display(gdk_display_get_default(),
                                               GTK_STYLE_PROVIDER(s.colours),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  const std::string css = "window.ivrel-main { background-color: " + colour +
                          "; } window.ivrel-main.starting menubar { opacity: 0; }";
  gtk_css_provider_load_from_data(s.colours, css.c_str(), static_cast<gssize>(css.size()));
  GdkRGBA rgba;
  if (s.view && gdk_rgba_parse(&rgba, colour.c_str()))
    webkit_web_view_set_background_color(s.view, &rgba);
}

// Between its mapping and the toolkit's first frame an X server shows the
// window's own fill: the page's colour rather than black.
void on_window_realize(GtkWidget* window, gpointer data) {
  set_x11_background(window, background_of(static_cast<shell_state*>(data)->mode));
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  if (s.parts_timer) g_source_remove(s.parts_timer);
  s.parts_timer = 0;
  release_diagram_view(s);
  s.window = nullptr;
  s.view = nullptr;
}

void on_activate(GtkApplication* app, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  if (s.window) {
    gtk_window_present(s.window);
    return;
  }
  const window_config& w = s.config->windows.front();
  // Paths read ahead were named by this launch as much as ones GApplication
  // hands over: the page then opens nothing of its own accord.
  if (s.options.launch) s.opened_with_paths = true;

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(s, context);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  install_page_bridge(s, content);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

  s.view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  paint_background(s);
  gtk_widget_set_size_request(GTK_WIDGET(s.view), w.min_width, w.min_height);
  gtk_widget_set_hexpand(GTK_WIDGET(s.view), TRUE);
  gtk_widget_set_vexpand(GTK_WIDGET(s.view), TRUE);

  GtkWidget* window = gtk_application_window_new(app);
  s.window = GTK_WINDOW(window);
  gtk_widget_set_name(window, w.label.c_str());
  gtk_widget_add_css_class(window, "ivrel-main");
  // The menu bar comes with the page's first screen: a window that showed it
  // over the empty view first would show one screen more.
  gtk_widget_add_css_class(window, "starting");
  g_signal_connect_after(window, "realize", G_CALLBACK(on_window_realize), &s);
  gtk_window_set_title(s.window, w.title.c_str());
  gtk_window_set_default_size(s.window, w.width, w.height);
  gtk_window_set_icon_name(s.window, s.config->identifier.c_str());
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(box), GTK_WIDGET(s.view));
  gtk_window_set_child(s.window, box);
  if (w.file_drop) install_drop_target(s, box);
  install_navigation_policy(s);
  install_context_menu_filter(s);
  install_history_buttons(s);
  refuse_downloads(s);
  install_printing(s);
  g_signal_connect(s.view, "load-changed", G_CALLBACK(on_load_changed), &s);
  g_signal_connect(window, "close-request", G_CALLBACK(on_window_close_request), &s);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &s);

  load_page(s);
  gtk_window_present(s.window);
  // A page that never says its first screen is on (still loading a huge
  // document, or broken) does not keep the menu bar from the user for long.
  s.parts_timer = g_timeout_add_once(
      static_cast<guint>(s.options.parts_timeout_ms),
      +[](gpointer state) {
        auto& st = *static_cast<shell_state*>(state);
        st.parts_timer = 0;
        show_window_parts(st);
      },
      &s);
  timeline::mark("window shown");
  if (s.options.on_window_created) s.options.on_window_created();
}

void on_startup(GtkApplication*, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  // The menu bar and dialogs start in the page's mode too.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               s.mode == ui_mode::dark, nullptr);
  // The icon is built into the binary (see the icons resource).
  gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(gdk_display_get_default()),
                                   "/app/ivrel/Ivrel/icons");
  install_clipboard_content();
  install_menu(s);
}

// A launch with paths, here or handed over from a second launch.
void on_open(GApplication* app, GFile** files, gint n, const gchar* /*hint*/, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  // Only the launch that opens the window counts; later ones hand paths over.
  if (!s.window) s.opened_with_paths = n > 0;
  on_activate(GTK_APPLICATION(app), data);
  std::vector<std::string> paths;
  for (gint i = 0; i < n; ++i) {
    if (char* p = g_file_get_path(files[i])) {
      paths.emplace_back(p);
      g_free(p);
    }
  }
  open_paths(s, paths);
}

}  // namespace

void show_window_parts(shell_state& s) {
  if (s.parts_timer) g_source_remove(s.parts_timer);
  s.parts_timer = 0;
  if (!s.window || !gtk_widget_has_css_class(GTK_WIDGET(s.window), "starting")) return;
  gtk_widget_remove_css_class(GTK_WIDGET(s.window), "starting");
  // Starting leaves the allocator's free lists full of what served the page
  // (its packaged files, decompressed per request) and the first reads.
  g_timeout_add_once(
      k_trim_after_shown_ms, +[](gpointer) { malloc_trim(0); }, nullptr);
}

void prepare_toolkit() {
  // Large blocks (a document's text, a packaged file) go back to the system
  // when freed, rather than the threshold rising to keep them in the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  g_setenv("GSK_RENDERER", "cairo", FALSE);
  // A session bus address that leads nowhere (a stale login, a container)
  // would make the web process's sandbox fail to start its bus proxy and end
  // the app. Without it the app simply runs as its own instance.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
    GError* err = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (bus) {
      g_object_unref(bus);
    } else {
      g_error_free(err);
      g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }
}

void show_mode(shell_state& s, ui_mode mode) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               mode == ui_mode::dark, nullptr);
  if (mode == s.mode) return;
  s.mode = mode;
  paint_background(s);
  if (!s.options.mode_file.empty()) write_ui_mode(s.options.mode_file, mode);
}

app_shell::app_shell(const app_config& config, shell_options options)
    : state_(std::make_unique<shell_state>()) {
  auto& s = *state_;
  s.config = &config;
  s.options = std::move(options);
  s.mode = s.options.mode;
  s.page_uri = std::string(k_origin) + "/" + config.windows.front().page;
  if (s.options.dialogs) {
    s.dialogs = s.options.dialogs;
  } else {
    s.native_dialogs = std::make_unique<gtk_dialogs>(&s.window);
    s.dialogs = s.native_dialogs.get();
  }
  auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN |
                                              (s.options.unique ? 0 : G_APPLICATION_NON_UNIQUE));
  s.app = gtk_application_new(config.identifier.c_str(), flags);
  g_signal_connect(s.app, "startup", G_CALLBACK(on_startup), &s);
  g_signal_connect(s.app, "activate", G_CALLBACK(on_activate), &s);
  g_signal_connect(s.app, "open", G_CALLBACK(on_open), &s);
}

app_shell::~app_shell() {
  folder_watch_stop(*state_);
  watch_stop(*state_);
  release_diagram_view(*state_);
  // Images still on their way answer their requests without this state.
  ++*state_->web_images_generation;
  if (state_->native_dialogs) state_->native_dialogs->cancel_all(true);
  if (state_->window) gtk_window_destroy(state_->window);
  if (state_->colours) g_object_unref(state_->colours);
  g_object_unref(state_->app);
  if (state_->print_settings) g_object_unref(state_->print_settings);
}

dialog_service& app_shell::dialogs() { return *state_->dialogs; }
void app_shell::set_command_handler(command_bridge* bridge) { state_->bridge = bridge; }

int app_shell::run(const std::vector<std::string>& paths) {
  // GApplication resolves relative paths against this process's working
  // directory and, when another instance owns the name, hands them to it.
  // The instance that runs the window has its own paths read ahead already:
  // its page takes them with its first call rather than as a drop. (A failed
  // registration is left to g_application_run, which reports it.)
  auto* app = G_APPLICATION(state_->app);
  const bool own_paths = state_->options.launch && g_application_register(app, nullptr, nullptr) &&
                         !g_application_get_is_remote(app);
  std::vector<std::string> args = {"ivrel", "--"};
  if (!own_paths) args.insert(args.end(), paths.begin(), paths.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int status =
      g_application_run(G_APPLICATION(state_->app), static_cast<int>(args.size()), argv.data());
  if (!state_->start_error.empty()) {
    std::fprintf(stderr, "error while running ivrel: %s\n", state_->start_error.c_str());
    return 101;
  }
  return status;
}

bool app_shell::start(std::string& error) {
  GError* err = nullptr;
  if (!g_application_register(G_APPLICATION(state_->app), nullptr, &err)) {
    error = err ? err->message : "the application could not register";
    if (err) g_error_free(err);
    return false;
  }
  g_application_activate(G_APPLICATION(state_->app));
  if (!state_->window) {
    error = "the main window could not be created";
    return false;
  }
  return true;
}

void app_shell::quit() { request_close(*state_); }

void app_shell::open_paths(const std::vector<std::string>& paths) {
  shell::open_paths(*state_, paths);
}

void app_shell::reload() {
  if (state_->view) reload_page(*state_);
}

void app_shell::print_to_file(const std::string& pdf_path) { state_->print_to = pdf_path; }

void app_shell::deliver_drop(const std::vector<std::string>& paths, double x, double y) {
  shell::deliver_drop(*state_, paths, x, y);
}

void app_shell::set_diagram_options(diagram_options options) {
  // The start script goes into a new view's page.
  if (options.start_script != state_->options.diagrams.start_script) release_diagram_view(*state_);
  state_->options.diagrams = std::move(options);
}

bool app_shell::follows_folder(const std::string& root) const {
  const auto& w = state_->folder;
  return w.root == root && w.tree != nullptr;
}

GtkWindow* app_shell::window() const { return state_->window; }
WebKitWebView* app_shell::view() const { return state_->view; }
WebKitWebView* app_shell::diagram_view() const { return diagram_view_of(*state_); }
const std::string& app_shell::page_uri() const { return state_->page_uri; }

}  // namespace ivrel::shell
