// Queries as PCRE2 patterns, matching with bounded work, and the lines of a
// text that hold a match, cut to what the page shows.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "commands/find_pattern.h"

#include <pcre2.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ivrel {
namespace {

// Work one match attempt may take before the document is given up: far more
// than any sensible pattern needs on a line, far less than a second.
constexpr std::uint32_t k_match_limit = 5'000'000;
constexpr std::uint32_t k_depth_limit = 100'000;
constexpr PCRE2_SIZE k_heap_limit_kib = 32 * 1024;
constexpr PCRE2_SIZE k_jit_stack_start = 32 * 1024;
constexpr PCRE2_SIZE k_jit_stack_max = 4 * 1024 * 1024;

// How much text one match call looks at: stop is looked at between windows.
constexpr std::size_t k_window = std::size_t{1} << 20;

// The part of a long line shown: from a little before its first match, this long.
constexpr std::size_t k_before = 60;
constexpr std::size_t k_shown = 320;

// What the page's expressions take for a letter, a mark, a digit or a connector.
constexpr std::string_view k_word_class = R"([\p{L}\p{M}\p{N}\p{Pc}])";
// What JavaScript's \s matches, so that a literal query's blanks match what
// the find bar's do.
constexpr std::string_view k_space_run =
    R"([\s\x{a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029}\x{202f}\x{205f}\x{3000}\x{feff}]+)";

std::string error_text(int code) {
  PCRE2_UCHAR buffer[256];
  int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  return n > 0 ? std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n))
               : "unknown error " + std::to_string(code);
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point at `i` of valid UTF-8 `s`, and its length.
char32_t decode(std::string_view s, std::size_t i, std::size_t& length) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    length = 1;
    return c;
  }
  length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  char32_t cp = c & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length && i + k < s.size(); ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

bool is_js_space(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The query's words, split at runs of whitespace.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    bool space = is_js_space(decode(text, i, n));
    if (space && start != std::string_view::npos) {
      out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
    i += n;
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

// `word` matching itself: ASCII punctuation escaped, the rest as it is.
void append_escaped(std::string& out, std::string_view word) {
  for (char c : word) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x80 && !std::isalnum(u)) out.push_back('\\');
    out.push_back(c);
  }
}

struct compiled {
  pcre2_code* code = nullptr;
  int error = 0;
  PCRE2_SIZE offset = 0;
};

compiled compile_pattern(std::string_view pattern, std::uint32_t options, bool alt_escapes) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  // \uHHHH and \u{H...} as JavaScript writes them.
  if (alt_escapes) pcre2_set_compile_extra_options(context, PCRE2_EXTRA_ALT_BSUX);
  compiled c;
  c.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                         &c.error, &c.offset, context);
  pcre2_compile_context_free(context);
  return c;
}

// Characters (not bytes) of `text` before byte `offset`.
std::size_t characters_before(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (!is_continuation(static_cast<unsigned char>(text[i]))) ++n;
  return n;
}

// UTF-16 code units of valid UTF-8 `s`.
std::size_t utf16_length(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (!is_continuation(u)) n += u >= 0xF0 ? 2 : 1;
  }
  return n;
}

std::size_t back_to_boundary(std::string_view s, std::size_t i) {
  while (i > 0 && i < s.size() && is_continuation(static_cast<unsigned char>(s[i]))) --i;
  return i;
}

// Where the line holding `at` ends (its '\n', or the end of the text).
std::size_t line_end(std::string_view text, std::size_t at) {
  const void* nl = std::memchr(text.data() + at, '\n', text.size() - at);
  return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) : text.size();
}

// The end of the window that starts at `from`: a line boundary about a window on.
std::size_t window_end(std::string_view text, std::size_t from) {
  if (text.size() - from <= k_window) return text.size();
  std::size_t end = line_end(text, from + k_window);
  return end == text.size() ? end : end + 1;
}

// The shown part of line [start, end) with its marks (byte ranges, in order).
found_line shown_line(std::string_view text, std::size_t number, std::size_t start, std::size_t end,
                      const std::vector<std::pair<std::size_t, std::size_t>>& marks) {
  if (end > start && text[end - 1] == '\r') --end;
  std::size_t from = start;
  const std::size_t first = marks.front().first;
  if (first > start + k_before + k_before / 2) from = back_to_boundary(text, first - k_before);
  std::size_t to = end;
  if (to - from > k_shown) {
    to = back_to_boundary(text, from + k_shown);
    // The first match shows whole, within reason.
    to = std::max(to, back_to_boundary(text, std::min(marks.front().second, from + 4 * k_shown)));
    to = std::min(to, end);
  }
  found_line out;
  out.line = number;
  out.column = utf16_length(text.substr(start, from - start));
  out.text = std::string(text.substr(from, to - from));
  out.tail = to < end;
  for (auto [s, e] : marks) {
    s = std::max(s, from);
    e = std::min(e, to);
    if (s >= e) continue;
    out.marks.emplace_back(utf16_length(text.substr(from, s - from)),
                           utf16_length(text.substr(from, e - from)));
  }
  return out;
}

}  // namespace

result<find_pattern> find_pattern::compile(const find_query& query) {
  if (query.text.size() > k_query_limit) return fail(std::string(k_long_query));
  std::uint32_t options = PCRE2_UTF | (query.match_case ? 0 : PCRE2_CASELESS);
  std::string pattern;
  bool alt_escapes = false;
  if (query.regex) {
    if (query.text.empty()) return fail(std::string(k_empty_query));
    options |= PCRE2_MULTILINE | PCRE2_NEVER_BACKSLASH_C | PCRE2_ALT_BSUX;
    alt_escapes = true;
    // Compiled alone first, so that its errors point into what was typed.
    compiled alone = compile_pattern(query.text, options, alt_escapes);
    if (!alone.code) {
      std::string where =
          alone.offset >= query.text.size()
              ? "at the end"
              : "at character " + std::to_string(characters_before(query.text, alone.offset) + 1);
      return fail(error_text(alone.error) + " " + where);
    }
    if (!query.whole_word) {
      find_pattern out;
      out.code_.reset(alone.code, pcre2_code_free);
      out.jit_ = pcre2_jit_compile(alone.code, PCRE2_JIT_COMPLETE) == 0;
      return out;
    }
    pcre2_code_free(alone.code);
    pattern = "(?:" + query.text + ")";
  } else {
    auto words = words_of(query.text);
    if (words.empty()) return fail(std::string(k_empty_query));
    if (words.size() == 1 && !query.whole_word) {
      // The engine's fastest path: a literal, no pattern syntax at all.
      pattern = std::string(words.front());
      options |= PCRE2_LITERAL;
    } else {
      for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) pattern += k_space_run;
        append_escaped(pattern, words[i]);
      }
    }
  }
  if (query.whole_word) {
    pattern = "(?<!" + std::string(k_word_class) + ")" + pattern + "(?!" +
              std::string(k_word_class) + ")";
  }
  compiled c = compile_pattern(pattern, options, alt_escapes);
  if (!c.code) return fail(error_text(c.error));
  find_pattern out;
  out.code_.reset(c.code, pcre2_code_free);
  out.jit_ = pcre2_jit_compile(c.code, PCRE2_JIT_COMPLETE) == 0;
  return out;
}

find_matcher::find_matcher(const find_pattern& pattern)
    : code_(pattern.code()),
      data_(pcre2_match_data_create_from_pattern(code_, nullptr)),
      context_(pcre2_match_context_create(nullptr)) {
  pcre2_set_match_limit(context_, k_match_limit);
  pcre2_set_depth_limit(context_, k_depth_limit);
  pcre2_set_heap_limit(context_, k_heap_limit_kib);
  if (pattern.jit()) {
    stack_ = pcre2_jit_stack_create(k_jit_stack_start, k_jit_stack_max, nullptr);
    if (stack_) pcre2_jit_stack_assign(context_, nullptr, stack_);
  }
}

find_matcher::~find_matcher() {
  if (stack_) pcre2_jit_stack_free(stack_);
  pcre2_match_context_free(context_);
  pcre2_match_data_free(data_);
}

find_matcher::outcome find_matcher::next(std::string_view text, std::size_t from, std::size_t end,
                                         std::size_t& start, std::size_t& stop) {
  int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), end, from,
                       PCRE2_NOTEMPTY | PCRE2_NO_UTF_CHECK, data_, context_);
  if (rc == PCRE2_ERROR_NOMATCH) return outcome::none;
  if (rc < 0) return outcome::too_costly;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
  start = ov[0];
  // \K in a lookahead can set the start past the end.
  stop = std::max(ov[0], ov[1]);
  return outcome::found;
}

text_matches search_text(find_matcher& m, std::string_view text, std::size_t keep,
                         const std::atomic<bool>* stop) {
  text_matches out;
  std::size_t pos = 0;
  std::size_t end = 0;
  // Lines counted up to `counted`, which starts line number `line`.
  std::size_t counted = 0, line = 1;
  // The line of the latest match ends at `last`; while it is kept, its start
  // and marks are gathered until a match starts past it.
  bool any = false;
  std::size_t last = 0, kept_start = 0;
  std::vector<std::pair<std::size_t, std::size_t>> marks;
  auto keep_line = [&] {
    if (marks.empty()) return;
    out.shown.push_back(shown_line(text, line, kept_start, last, marks));
    marks.clear();
  };
  while (pos < text.size()) {
    if (pos >= end) {
      if (stop && stop->load(std::memory_order_relaxed)) {
        keep_line();
        out.stopped = true;
        return out;
      }
      end = window_end(text, pos);
    }
    std::size_t s = 0, e = 0;
    auto found = m.next(text, pos, end, s, e);
    if (found == find_matcher::outcome::none) {
      pos = end;
      continue;
    }
    if (found == find_matcher::outcome::too_costly) {
      keep_line();
      out.error = std::string(k_too_costly);
      return out;
    }
    ++out.matches;
    pos = e;
    if (any && s < last) {
      if (!marks.empty()) marks.emplace_back(s, e);
      continue;
    }
    keep_line();
    any = true;
    last = line_end(text, s);
    ++out.lines;
    if (out.shown.size() >= keep) continue;
    // Only kept lines need their number and start.
    std::size_t line_start = counted;
    for (const char* p = text.data() + counted;;) {
      const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(text.data() + s - p));
      if (!nl) break;
      ++line;
      p = static_cast<const char*>(nl) + 1;
      line_start = static_cast<std::size_t>(p - text.data());
    }
    counted = line_start;
    kept_start = line_start;
    marks.assign(1, {s, e});
  }
  keep_line();
  return out;
}

}  // namespace ivrel
