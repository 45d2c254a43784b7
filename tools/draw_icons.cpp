// Build step: draws the application icons from the brand glyph.
//
//   ivrel-icons OUT_DIR
//
// Writes icons/32x32.png, 128x128.png, 128x128@2x.png, icon.ico, icon.icns,
// the hicolor theme files for the window icon, and window_icon.cpp holding the
// 32 x 32 RGBA pixels of the configuration's default window icon.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* k_glyph = "\xF0\x9F\x93\x96";  // U+1F4D6 OPEN BOOK

cairo_surface_t* draw(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Noto Color Emoji");
  pango_font_description_set_absolute_size(font, size * 0.78 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, k_glyph, -1);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  // Scale the glyph's inked box to fill the square with a small margin.
  double scale = (size * 0.94) / std::max(ink.width, ink.height);
  cairo_translate(cr, size / 2.0, size / 2.0);
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -(ink.x + ink.width / 2.0), -(ink.y + ink.height / 2.0));
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

std::string png_bytes(cairo_surface_t* surface) {
  std::string out;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  return out;
}

void put_le(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put_be(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// An ICO file whose images are PNG streams.
std::string ico(const std::vector<std::pair<int, std::string>>& images) {
  std::string out;
  put_le(out, 0, 2);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const auto& [size, png] : images) {
    out.push_back(static_cast<char>(size >= 256 ? 0 : size));
    out.push_back(static_cast<char>(size >= 256 ? 0 : size));
    put_le(out, 0, 2);
    put_le(out, 1, 2);
    put_le(out, 32, 2);
    put_le(out, static_cast<std::uint32_t>(png.size()), 4);
    put_le(out, offset, 4);
    offset += static_cast<std::uint32_t>(png.size());
  }
  for (const auto& image : images) out += image.second;
  return out;
}

// An ICNS file with PNG entries: ic11 (32@2x, 64 px)… here 'ic07' 128 and 'ic08' 256.
std::string icns(const std::string& png128, const std::string& png256) {
  std::string body;
  for (auto [type, png] : {std::pair{"ic07", &png128}, std::pair{"ic08", &png256}}) {
    body += type;
    put_be(body, static_cast<std::uint32_t>(png->size() + 8));
    body += *png;
  }
  std::string out = "icns";
  put_be(out, static_cast<std::uint32_t>(body.size() + 8));
  return out + body;
}

// Straight (not premultiplied) RGBA bytes of a cairo ARGB32 surface.
std::vector<std::uint8_t> rgba(cairo_surface_t* surface) {
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<std::uint8_t> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t p;
      std::memcpy(&p, data + y * stride + x * 4, 4);
      std::uint8_t a = p >> 24;
      auto un = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>(a ? std::min<std::uint32_t>(255, c * 255 / a) : 0);
      };
      out.push_back(un((p >> 16) & 0xFF));
      out.push_back(un((p >> 8) & 0xFF));
      out.push_back(un(p & 0xFF));
      out.push_back(a);
    }
  }
  return out;
}

void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ivrel-icons OUT_DIR\n";
    return 2;
  }
  fs::path out = argv[1];
  cairo_surface_t* s32 = draw(32);
  cairo_surface_t* s128 = draw(128);
  cairo_surface_t* s256 = draw(256);
  std::string p32 = png_bytes(s32), p128 = png_bytes(s128), p256 = png_bytes(s256);

  write(out / "icons/32x32.png", p32);
  write(out / "icons/128x128.png", p128);
  write(out / "icons/128x128@2x.png", p256);
  write(out / "icons/icon.ico", ico({{32, p32}, {128, p128}, {256, p256}}));
  write(out / "icons/icon.icns", icns(p128, p256));
  for (auto [size, png] : {std::pair{32, &p32}, std::pair{128, &p128}, std::pair{256, &p256}}) {
    std::string dir = std::to_string(size) + "x" + std::to_string(size);
    write(out / "hicolor" / dir / "apps/app.ivrel.Ivrel.png", *png);
  }

  std::ostringstream src;
  src << "// Generated by ivrel-icons: the 32 x 32 RGBA window icon. Do not edit.\n"
      << "#include <cstdint>\n#include <vector>\n\nnamespace ivrel {\n"
      << "const std::vector<std::uint8_t>& window_icon_pixels() {\n"
      << "  static const std::vector<std::uint8_t> pixels = {";
  auto px = rgba(s32);
  for (std::size_t i = 0; i < px.size(); ++i)
    src << (i % 24 == 0 ? "\n      " : "") << static_cast<unsigned>(px[i]) << ",";
  src << "};\n  return pixels;\n}\n}  // namespace ivrel\n";
  write(out / "window_icon.cpp", src.str());

  cairo_surface_destroy(s32);
  cairo_surface_destroy(s128);
  cairo_surface_destroy(s256);
  return px.size() == 32 * 32 * 4 ? 0 : 1;
}
