// The application configuration: fixed at build time, built once at start.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace ivrel {

struct semantic_version {
  unsigned major = 0, minor = 0, patch = 0;
};

struct window_config {
  std::string label;
  std::string page;
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool file_drop = true;
};

// Which of the shell's own built-in commands a window's pages may call.
struct permission_grant {
  std::string window;
  std::set<std::string> permissions;

  bool allows(const std::string& permission) const { return permissions.contains(permission); }
};

struct app_config {
  std::string product_name;
  std::string version;
  semantic_version parsed_version;
  std::string description;
  std::string package_name;
  std::string identifier;
  std::vector<window_config> windows;
  std::string content_security_policy;
  // The page the window's hidden diagram view draws diagrams in, under its
  // own policy (see diagram_rules.h).
  std::string diagram_page;
  std::string diagram_security_policy;
  std::vector<std::uint8_t> window_icon_rgba;  // 32 x 32, RGBA
  std::vector<std::string> bundle_icons;
  permission_grant grant;
};

// The default window icon's 32 x 32 RGBA pixels, drawn from the brand glyph at
// build time.
const std::vector<std::uint8_t>& window_icon_pixels();

// Builds the configuration; throws std::runtime_error when it is inconsistent.
app_config build_config();

// Parses "MAJOR.MINOR.PATCH"; throws std::invalid_argument otherwise.
semantic_version parse_version(const std::string& text);

}  // namespace ivrel
