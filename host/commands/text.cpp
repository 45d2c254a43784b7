// Byte strings to text, UTF-8 checks, OS error texts, JSON string literals and
// path pieces.
#include "commands/text.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/buffers.h"

namespace ivrel {
namespace {

static_assert(std::endian::native == std::endian::little, "word scans assume little endian");

constexpr std::string_view k_replacement = "\xEF\xBF\xBD";
constexpr std::uint64_t k_ones = 0x0101010101010101ULL;
constexpr std::uint64_t k_high = 0x8080808080808080ULL;

std::uint64_t load8(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Length of the valid multi-byte sequence whose lead byte is p[i] (>= 0x80),
// or 0 when it is invalid or cut off by the end; then `bad` is the length of
// its maximal subpart (the bytes that one U+FFFD stands for).
std::size_t multibyte(const unsigned char* p, std::size_t n, std::size_t i, std::size_t& bad) {
  unsigned char c = p[i];
  bad = 1;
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
    if (i + k >= n) return 0;
    unsigned char t = p[i + k];
    if (t < lo || t > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
    bad = k + 1;
  }
  return need + 1;
}

// Whether any byte of `w` must be escaped in a JSON string: below 0x20, '"'
// or '\\'. Exact as a whole-word test (which byte is not reported).
bool needs_escape(std::uint64_t w) {
  auto below = [](std::uint64_t x, unsigned n) { return (x - k_ones * n) & ~x & k_high; };
  return (below(w, 0x20) | below(w ^ (k_ones * '"'), 1) | below(w ^ (k_ones * '\\'), 1)) != 0;
}

bool escaped(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

std::size_t escape_length(unsigned char c) {
  switch (c) {
    case '"':
    case '\\':
    case '\n':
    case '\r':
    case '\t':
    case '\b':
    case '\f':
      return 2;
    default:
      return 6;
  }
}

// The size of `text` as a JSON string literal.
std::size_t json_string_size(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t size = n + 2;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (!needs_escape(load8(p + i))) continue;
    for (std::size_t k = i; k < i + 8; ++k)
      if (escaped(p[k])) size += escape_length(p[k]) - 1;
  }
  for (; i < n; ++i)
    if (escaped(p[i])) size += escape_length(p[i]) - 1;
  return size;
}

void append_escape(std::string& out, unsigned char c) {
  static constexpr char k_hex[] = "0123456789abcdef";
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
    default: {
      const char u[6] = {'\\', 'u', '0', '0', k_hex[c >> 4], k_hex[c & 0xF]};
      out.append(u, 6);
    }
  }
}

constexpr std::size_t k_exact_room_from = std::size_t{1} << 20;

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

std::size_t utf8_valid_prefix(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      // ASCII runs go by 16 bytes; the first high byte is found from the mask.
      while (i + 16 <= n) {
        std::uint64_t a = load8(p + i) & k_high;
        std::uint64_t b = load8(p + i + 8) & k_high;
        if ((a | b) == 0) {
          i += 16;
          continue;
        }
        i += a ? std::countr_zero(a) / 8 : 8 + std::countr_zero(b) / 8;
        break;
      }
      while (i < n && p[i] < 0x80) ++i;
      if (i == n) break;
    }
    std::size_t bad;
    std::size_t len = multibyte(p, n, i, bad);
    if (len == 0) return i;
    i += len;
  }
  return n;
}

std::string to_text(std::string_view bytes) {
  std::size_t valid = utf8_valid_prefix(bytes);
  if (valid == bytes.size()) return std::string(bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string out;
  out.reserve(bytes.size() + 8);
  out.append(bytes.substr(0, valid));
  std::size_t i = valid;
  while (i < bytes.size()) {
    if (p[i] < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    std::size_t bad = 1;
    std::size_t n = multibyte(p, bytes.size(), i, bad);
    if (n) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(k_replacement);
      i += bad;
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
  if (text.size() >= k_exact_room_from) reserve_buffer(out, out.size() + json_string_size(text));
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  out.push_back('"');
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && !needs_escape(load8(p + i))) {
      i += 8;
      continue;
    }
    for (std::size_t stop = i + 8 < n ? i + 8 : n; i < stop; ++i) {
      if (!escaped(p[i])) continue;
      out.append(text.data() + start, i - start);
      start = i + 1;
      append_escape(out, p[i]);
    }
  }
  out.append(text.data() + start, n - start);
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

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out.append(dir);
  if (!dir.empty() && dir.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

}  // namespace ivrel
