// The screenshot for the AppStream entry: the real window on a sample folder
// with its first document rendered, saved as a PNG of the whole window.
//
//   ivrel_screenshot SAMPLE_FOLDER OUT.png
//
// Runs under in-xvfb.sh; scripts/screenshot.sh builds and runs it.
#include <gtk/gtk.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "harness.h"
#include "page.h"

namespace fs = std::filesystem;
using ivrel::testing::window_app;

namespace {

// Renders the window's widgets, menu bar and web view alike, into a texture.
void save_window(window_app& app, const std::string& out) {
  GtkWidget* window = GTK_WIDGET(app.shell().window());
  int width = gtk_widget_get_width(window);
  int height = gtk_widget_get_height(window);
  GdkPaintable* paintable = gtk_widget_paintable_new(window);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, snapshot, width, height);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  if (!node) throw std::runtime_error("the window painted nothing");
  graphene_rect_t bounds =
      GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  GdkTexture* texture =
      gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window)), node, &bounds);
  bool saved = gdk_texture_save_to_png(texture, out.c_str());
  g_object_unref(texture);
  gsk_render_node_unref(node);
  g_object_unref(paintable);
  if (!saved) throw std::runtime_error("cannot write " + out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: ivrel_screenshot SAMPLE_FOLDER OUT.png\n");
    return 2;
  }
  // A short, plain path for the status line; the sample is copied there.
  const fs::path folder = fs::temp_directory_path() / "ivrel-screenshot" / "notes";
  try {
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    fs::copy(argv[1], folder, fs::copy_options::recursive);

    auto& app = window_app::get();
    const std::string doc = (folder / "README.md").string();
    app.shell().open_paths({folder.string(), doc});
    if (!ivrel::testing::wait_status(doc, 30) ||
        !app.wait_for("document.querySelector('article.doc table')", 30))
      throw std::runtime_error("the sample did not open");
    app.pump_for(1.0);  // fonts and the tree settle
    save_window(app, argv[2]);
    fs::remove_all(folder.parent_path());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ivrel_screenshot: %s\n", e.what());
    fs::remove_all(folder.parent_path());
    return 1;
  }
  std::printf("%s\n", argv[2]);
  return 0;
}
