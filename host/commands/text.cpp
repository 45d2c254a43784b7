// Byte strings to text, OS error texts, JSON string literals and path pieces.
#include "commands/text.h"

#include <cstring>
#include <vector>

namespace ivrel {
namespace {

constexpr std::string_view k_replacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at s[i], or 0 when invalid; on
// an invalid sequence `bad` is set to how many bytes form its maximal subpart.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  bad = 1;
  if (c < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    unsigned char t = b(i + k);
    if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) return 0;
    bad = k + 1;
  }
  return need + 1;
}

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

std::string to_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 1;
    std::size_t n = utf8_sequence(bytes, i, bad);
    if (n) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(k_replacement);
      i += bad;  // the maximal invalid subpart becomes one U+FFFD
    }
  }
  return out;
}

std::string os_error_text(int errnum) {
  char buf[256];
  const char* text = strerror_r(errnum, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(errnum) + ")";
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char k_hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(start, i - start));
    start = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        out += "\\u00";
        out.push_back(k_hex[c >> 4]);
        out.push_back(k_hex[c & 0xF]);
    }
  }
  out.append(text.substr(start));
  out.push_back('"');
}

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

}  // namespace ivrel
