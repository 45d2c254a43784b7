// Bounded parsing of the page's JSON arguments: nlohmann's parser keeps its
// own stack, and its callback sees each level as it opens.
#include "json_args.h"

#include <stdexcept>
#include <string>

namespace ivrel {
namespace {

using nlohmann::json;

struct too_deep : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string size_text(std::size_t bytes) {
  constexpr std::size_t k_mib = std::size_t{1} << 20;
  if (bytes >= 1024 * k_mib && bytes % (1024 * k_mib) == 0)
    return std::to_string(bytes / (1024 * k_mib)) + " GiB";
  if (bytes >= k_mib && bytes % k_mib == 0) return std::to_string(bytes / k_mib) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

result<json> parse_args(std::string_view text, std::size_t max_size, std::size_t max_depth) {
  if (text.size() > max_size) return fail("larger than " + size_text(max_size));
  if (text.empty()) return json::object();
  const std::string deep = "nested deeper than " + std::to_string(max_depth) + " levels";
  // The depth the callback gets is that of the value holding the one that opens.
  auto bound = [&](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        static_cast<std::size_t>(depth) >= max_depth)
      throw too_deep(deep);
    return true;
  };
  try {
    return json::parse(text, bound);
  } catch (const too_deep& e) {
    return fail(e.what());
  } catch (const json::exception& e) {
    return fail(e.what());
  }
}

}  // namespace ivrel
