// Exact forms of paths whose bytes are not valid UTF-8, and back.
#include "commands/path_ref.h"

#include "commands/utf8.h"

namespace ivrel {
namespace {

constexpr char k_hex[] = "0123456789ABCDEF";

void put_escaped(std::string& out, unsigned char byte) {
  out.push_back('%');
  out.push_back(k_hex[byte >> 4]);
  out.push_back(k_hex[byte & 0xF]);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string path_ref(std::string_view bytes) {
  std::size_t valid = utf8_valid_prefix(bytes);
  if (valid == bytes.size()) return std::string(bytes);
  std::string out(1, '\0');
  out.reserve(bytes.size() * 3 + 1);
  std::size_t i = 0;
  while (i < bytes.size()) {
    // The valid run from `i`, then the one invalid byte that ends it.
    std::size_t run = utf8_valid_prefix(bytes.substr(i));
    for (char c : bytes.substr(i, run)) {
      if (c == '%')
        put_escaped(out, '%');
      else
        out.push_back(c);
    }
    i += run;
    if (i < bytes.size()) put_escaped(out, static_cast<unsigned char>(bytes[i++]));
  }
  return out;
}

std::string path_of_ref(std::string_view text) {
  if (text.empty() || text[0] != '\0') return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    int hi = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
    int lo = hi >= 0 ? hex_value(text[i + 2]) : -1;
    if (lo < 0) return std::string(text);
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

}  // namespace ivrel
