// The window's texts made from names the page gives.
#include "window_text.h"

#include <glib.h>

#include "commands/utf8.h"

namespace ivrel {

// Names are made valid UTF-8 first, because the GLib stepping below relies on it, then copied
// character by character, trimmed and marked when cut. document_title() builds on this;
// menu_label() only doubles underscores and cleans nothing.
std::string shown_name(std::string_view name) {
  const std::string text = to_text(name);
  std::string out;
  std::size_t chars = 0;
  bool cut = false;
  const char* const end = text.data() + text.size();
  for (const char* p = text.data(); p < end; p = g_utf8_next_char(p)) {
    // Tested before copying, so 120 characters pass whole, while 121 keep 120 and gain the "…".
    // Leading blanks count too.
    if (chars == k_shown_name_max) {
      cut = true;
      break;
    }
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_iscntrl(c))
      out.push_back(' ');
    else
      out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    ++chars;
  }
  const auto first = out.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = out.find_last_not_of(" \t");
  out = out.substr(first, last - first + 1);
  if (cut) out += "…";
  return out;
}

std::string document_title(std::string_view product, std::string_view name, bool dirty) {
  const std::string shown = shown_name(name);
  if (shown.empty()) return std::string(product);
  return (dirty ? "• " : "") + shown + " — " + std::string(product);
}

std::string menu_label(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // "a_b" becomes "a__b"; going by bytes cannot split a UTF-8 character.
    out.push_back(c);
    if (c == '_') out.push_back('_');
  }
  return out;
}

}  // namespace ivrel
