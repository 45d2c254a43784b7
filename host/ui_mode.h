// The page's dark or light mode as the host keeps it, so that the window's
// first frame already has the page's colours.
#pragma once

#include <string>
#include <string_view>

namespace ivrel {

enum class ui_mode { dark, light };

// The page's background in each mode (--bg of the chrome stylesheet): the
// window and the web view show it until the page paints.
inline constexpr std::string_view k_dark_background = "#101418";
inline constexpr std::string_view k_light_background = "#fbfbf9";

inline std::string_view background_of(ui_mode mode) {
  return mode == ui_mode::light ? k_light_background : k_dark_background;
}

// The mode the page names "light" or "dark"; anything else is dark, as the
// page reads its own stored mode.
ui_mode ui_mode_named(std::string_view name);
std::string_view name_of(ui_mode mode);

// Where the host keeps the mode: `state_dir`/ivrel/ui-mode.
std::string ui_mode_file(const std::string& state_dir);

// The mode stored in `file`; dark when the file is missing, unreadable or
// holds anything but "light".
ui_mode read_ui_mode(const std::string& file);

// Stores `mode` in `file` (its folder made when missing), replacing the file
// whole. False when it cannot be written; the next start then shows the
// default colours for a frame, nothing worse.
bool write_ui_mode(const std::string& file, ui_mode mode);

}  // namespace ivrel
