// What the window's off-page diagram drawing takes and gives, without the web
// views, so that each rule can be checked case by case: the page's request,
// the diagram page's answer, and what the diagram view may load.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "result.h"

namespace ivrel {

// The diagram page's own origin: no other page of the app shares its storage.
inline constexpr std::string_view k_diagram_origin = "ivrel://diagram";

// The longest diagram source the host takes, in bytes (the page's own limit
// in characters is below it), and the largest drawing it hands back.
inline constexpr std::size_t k_diagram_source_limit = std::size_t{256} * 1024;
inline constexpr std::size_t k_diagram_svg_limit = std::size_t{8} * 1024 * 1024;

// One drawing the page asks for: mermaid's source, its theme, and the id of
// the SVG element (the drawing's style sheet is scoped by it).
struct diagram_request {
  std::string source;
  bool dark = false;
  std::string id;
};

// The page's arguments {source, theme: "dark" | "light", id} as a request, or
// the refusal ("diagram.draw needs …"). The id is a letter, then at most 63
// letters, digits, "-" or "_".
result<diagram_request> diagram_request_of(const nlohmann::json& args);

// The diagram page's answer, JSON text {"svg": TEXT} or {"error": MESSAGE},
// as the drawing's SVG text, or the reason there is none: mermaid's message
// (at most 300 bytes of it), or what is wrong with the answer.
result<std::string> drawing_of(std::string_view answer);

// What the diagram view's request for `uri` gets: a file of the diagram page
// (`page` or a script or style under /assets/, at its own origin), a web
// image of the image space (/.image/web/ at its own origin, as a diagram's
// image shape names it by path, or at the app's; the image space's own
// rules, the reader's consent first, then apply), or nothing: no local file,
// image or not, is read for it.
enum class diagram_load { page_file, own_image, app_image, refused };
diagram_load diagram_view_load(std::string_view uri, std::string_view page);

}  // namespace ivrel
