// Path pieces as the standard path model sees them, and the OS's error texts.
#include "commands/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ivrel {
namespace {

struct component {
  std::string_view text;
  enum { root, cur, parent, normal } kind;
};

// Path components as the standard path model sees them: repeated and
// trailing separators and inner "." components vanish.
std::vector<component> components(std::string_view path) {
  std::vector<component> out;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    out.push_back({path.substr(0, 1), component::root});
    i = 1;
  }
  bool first = true;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == "." && first && out.empty()) {
      out.push_back({part, component::cur});
    } else if (part == "..") {
      out.push_back({part, component::parent});
    } else if (!part.empty() && part != ".") {
      out.push_back({part, component::normal});
    }
    first = false;
    i = j + 1;
  }
  return out;
}

}  // namespace

std::string_view last_component(std::string_view path) {
  auto parts = components(path);
  if (parts.empty() || parts.back().kind != component::normal) return {};
  return parts.back().text;
}

std::optional<std::string> parent_path(std::string_view path) {
  auto parts = components(path);
  if (parts.empty()) return std::nullopt;
  const auto& last = parts.back();
  if (last.kind == component::root) return std::nullopt;
  if (parts.size() == 1) return std::string();
  // Everything before the last component, as written.
  const auto& prev = parts[parts.size() - 2];
  std::size_t end = static_cast<std::size_t>(prev.text.data() + prev.text.size() - path.data());
  return std::string(path.substr(0, end));
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out.append(dir);
  if (!dir.empty() && dir.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string os_error_text(int errnum) {
  char buf[256];
  const char* text = strerror_r(errnum, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(errnum) + ")";
}

result<std::string> real_path(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return fail(os_error_text(errno));
  std::string out(resolved);
  free(resolved);  // NOLINT(cppcoreguidelines-no-malloc): realpath allocates with malloc
  return out;
}

}  // namespace ivrel
