// The application configuration: product identity, the main window, the
// content-security policy, the icon and the permission grant.
#include "config.h"

#include <charconv>
#include <stdexcept>

namespace ivrel {
namespace {

// A 32 x 32 window icon: an open book in the accent colour on the dark page
// colour, drawn here so that no image file is read at run time.
std::vector<std::uint8_t> draw_window_icon() {
  constexpr int k_size = 32;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(k_size) * k_size * 4, 0);
  auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto* p = &px[(static_cast<std::size_t>(y) * k_size + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
  };
  for (int y = 0; y < k_size; ++y) {
    for (int x = 0; x < k_size; ++x) {
      // Rounded square background (corner radius 6).
      int cx = x < 6 ? 6 - x : (x > 25 ? x - 25 : 0);
      int cy = y < 6 ? 6 - y : (y > 25 ? y - 25 : 0);
      if (cx * cx + cy * cy > 36) continue;
      put(x, y, 0x10, 0x14, 0x18);
      // Two pages meeting at the spine, with a few text lines.
      bool page = y >= 8 && y <= 24 && x >= 5 && x <= 26 && x != 15 && x != 16;
      if (page) {
        bool line =
            (y == 12 || y == 15 || y == 18 || y == 21) && x != 6 && x != 25 && x != 14 && x != 17;
        if (line)
          put(x, y, 0x4a, 0x7d, 0x6d);
        else
          put(x, y, 0x8f, 0xb4, 0xa8);
      }
    }
  }
  return px;
}

}  // namespace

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
  c.window_icon_rgba = draw_window_icon();
  c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                    "icons/icon.icns", "icons/icon.ico"};
  // The shell's default set: application information, events and read-only
  // window queries. Creating or closing windows is not part of it.
  c.grant.window = "main";
  c.grant.permissions = {"app:allow-name",        "app:allow-version",
                         "event:allow-subscribe", "event:allow-unsubscribe",
                         "window:allow-title",    "window:allow-inner-size"};
  if (c.windows.size() != 1 || c.window_icon_rgba.size() != std::size_t{32} * 32 * 4)
    throw std::runtime_error("inconsistent application configuration");
  return c;
}

}  // namespace ivrel
