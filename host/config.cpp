// The application configuration: product identity, the main window, the
// content-security policy, the icon and the permission grant.
#include "config.h"

#include <charconv>
#include <stdexcept>

#include "version.h"

namespace ivrel {

semantic_version parse_version(const std::string& text) {
  semantic_version v;
  unsigned* parts[] = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    auto [next, ec] = std::from_chars(p, end, *parts[i]);
    if (ec != std::errc() || next == p) throw std::invalid_argument("invalid version: " + text);
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') throw std::invalid_argument("invalid version: " + text);
      ++p;
    }
  }
  if (p != end) throw std::invalid_argument("invalid version: " + text);
  return v;
}

app_config build_config() {
  app_config c;
  c.product_name = "Ivrel";
  c.version = k_version;
  c.parsed_version = parse_version(c.version);
  c.description = "Ivrel — text/markdown reader for humans";
  c.package_name = "ivrel-app";
  c.identifier = "app.ivrel.Ivrel";
  c.windows.push_back(window_config{
      .label = "main",
      .page = "index.html",
      .title = "Ivrel",
      .width = 1200,
      .height = 800,
      .min_width = 760,
      .min_height = 480,
      .file_drop = true,
  });
  c.content_security_policy =
      "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'";
  // The diagram page runs mermaid and nothing else: its own scripts, inline
  // styles for the drawings, and images only from the image space (at its
  // own origin or the app's), which serves web images only where the reader
  // allowed them.
  c.diagram_page = "diagram.html";
  c.diagram_security_policy =
      "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'; "
      "img-src 'self' ivrel://localhost/.image/ data:; base-uri 'none'; form-action 'none'; "
      "frame-ancestors 'none'";
  c.window_icon_rgba = window_icon_pixels();
  c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                    "icons/icon.icns", "icons/icon.ico"};
  // The shell's default set: application information, events, read-only
  // window queries, watching the open document and the open folder, the
  // menu's toggles kept by the page, and handing a checked local file to the
  // desktop; the page also names the open document in the title, says what
  // the menu can do, learns whether the launch named paths, takes the
  // documents the process was started with, reports start-up marks and its
  // first screen's paint (the window's menu bar shows with it), asks which
  // families of its font lists the system lacks, names the document whose
  // web images the reader allowed, has its diagrams drawn off the page, and
  // closes the window once its unsaved edits are settled. Creating windows, and
  // titles of the page's own choosing, are not part of it.
  c.grant.window = "main";
  c.grant.permissions = {
      "app:allow-name",          "app:allow-version",       "app:allow-opened-with-paths",
      "event:allow-subscribe",   "event:allow-unsubscribe", "window:allow-title",
      "window:allow-inner-size", "window:allow-set-theme",  "window:allow-set-document-title",
      "menu:allow-update",       "menu:allow-set-toggle",   "watch:allow-start",
      "watch:allow-stop",        "desktop:allow-open",      "launch:allow-take",
      "timeline:allow-report",   "window:allow-close",      "watch:allow-folder",
      "window:allow-shown",      "fonts:allow-unresolved",  "images:allow-web",
      "diagram:allow-draw"};
  if (c.windows.size() != 1 || c.window_icon_rgba.size() != std::size_t{32} * 32 * 4)
    throw std::runtime_error("inconsistent application configuration");
  return c;
}

}  // namespace ivrel
