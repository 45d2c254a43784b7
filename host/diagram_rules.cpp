// The off-page diagram drawing's rules: requests, answers and loads.
#include "diagram_rules.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "commands/images.h"
#include "commands/utf8.h"

namespace ivrel {
namespace {

using nlohmann::json;

constexpr std::size_t k_id_limit = 64;
constexpr std::size_t k_message_limit = 300;

bool is_id(const std::string& id) {
  if (id.empty() || id.size() > k_id_limit) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(id.front())) return false;
  for (char c : id)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_') return false;
  return true;
}

// The path of `uri` under `origin` (from its first "/", without query or
// fragment), or nothing when it is not under that origin.
std::optional<std::string_view> path_under(std::string_view uri, std::string_view origin) {
  if (uri.substr(0, origin.size()) != origin) return std::nullopt;
  std::string_view rest = uri.substr(origin.size());
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  return rest.substr(0, rest.find_first_of("?#"));
}

// "the drawing is too large (9 MiB; at most 8 MiB)", its size rounded up.
error too_large(std::size_t size) {
  auto mib = [](std::size_t n) { return std::to_string((n + (std::size_t{1} << 20) - 1) >> 20); };
  return fail("the drawing is too large (" + mib(size) + " MiB; at most " +
              mib(k_diagram_svg_limit) + " MiB)");
}

}  // namespace

result<diagram_request> diagram_request_of(const json& args) {
  const auto* source = args.contains("source") ? &args["source"] : nullptr;
  if (!source || !source->is_string()) return fail("diagram.draw needs the diagram's source");
  if (source->get_ref<const std::string&>().size() > k_diagram_source_limit)
    return fail("diagram.draw takes a source of at most " +
                std::to_string(k_diagram_source_limit / 1024) + " KiB");
  const auto* theme = args.contains("theme") ? &args["theme"] : nullptr;
  if (!theme || !theme->is_string() || (*theme != "dark" && *theme != "light"))
    return fail("diagram.draw needs a theme, \"dark\" or \"light\"");
  const auto* id = args.contains("id") ? &args["id"] : nullptr;
  if (!id || !id->is_string() || !is_id(id->get<std::string>()))
    return fail("diagram.draw needs an id: a letter, then letters, digits, \"-\" or \"_\"");
  return diagram_request{source->get<std::string>(), *theme == "dark", id->get<std::string>()};
}

result<std::string> drawing_of(std::string_view answer) {
  // The drawing is larger than any message; its limit is checked first.
  if (answer.size() > k_diagram_svg_limit + 64) return too_large(answer.size());
  json parsed = json::parse(answer, nullptr, false);
  if (parsed.is_object() && parsed.contains("svg") && parsed["svg"].is_string()) {
    auto& svg = parsed["svg"].get_ref<std::string&>();
    if (svg.size() > k_diagram_svg_limit) return too_large(svg.size());
    return std::move(svg);
  }
  if (parsed.is_object() && parsed.contains("error") && parsed["error"].is_string()) {
    std::string message = parsed["error"].get<std::string>();
    if (message.size() > k_message_limit)
      message = message.substr(0, utf8_valid_prefix(message.substr(0, k_message_limit))) + "…";
    return fail(message.empty() ? "mermaid gave no reason" : message);
  }
  return fail("the diagram page answered no drawing");
}

diagram_load diagram_view_load(std::string_view uri, std::string_view page) {
  const std::string web_images = std::string(k_image_prefix) + "web/";
  if (auto path = path_under(uri, k_diagram_origin)) {
    if (*path == "/" + std::string(page)) return diagram_load::page_file;
    // The page's own scripts and styles, looked up exactly as named.
    if (path->starts_with("/assets/") && path->find("..") == std::string_view::npos)
      return diagram_load::page_file;
    if (path->starts_with(web_images)) return diagram_load::own_image;
    return diagram_load::refused;
  }
  if (auto path = path_under(uri, "ivrel://localhost"))
    if (path->starts_with(web_images)) return diagram_load::app_image;
  return diagram_load::refused;
}

}  // namespace ivrel
