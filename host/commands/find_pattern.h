// A Find in Folder query compiled for PCRE2 (JIT, UTF mode), and one text
// searched for the lines that hold a match.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

namespace ivrel {

// What the user typed and how it matches. The page's find bar builds the same
// expression from the same four (ui/find/search.ts).
struct find_query {
  std::string text;
  bool match_case = false;  // else any case (Unicode simple case folding)
  bool whole_word = false;  // no letter, mark, digit or connector on either side
  bool regex = false;       // else literal, whitespace matching any run of whitespace
};

// The longest query taken, in bytes.
inline constexpr std::size_t k_query_limit = 4096;

// The refusals of a query before it is compiled.
inline constexpr std::string_view k_empty_query = "nothing to find";
inline constexpr std::string_view k_long_query = "the query is longer than 4096 bytes";

// What a document answers where the pattern took too much work on it.
inline constexpr std::string_view k_too_costly =
    "not searched to the end: the pattern takes too long on this document";

// A compiled query, shared by every thread that searches with it.
class find_pattern {
 public:
  // The query compiled; a regular expression that does not compile answers
  // PCRE2's message and where it stopped ("unmatched closing parenthesis at
  // character 4", "missing closing parenthesis at the end"). Any thread.
  static result<find_pattern> compile(const find_query& query);

  const pcre2_real_code_8* code() const { return code_.get(); }
  // Whether the JIT took the pattern (else the interpreter runs it).
  bool jit() const { return jit_; }

 private:
  std::shared_ptr<pcre2_real_code_8> code_;
  bool jit_ = false;
};

// One thread's means to match a pattern: its match data, its limits (match
// steps, depth, heap) and a JIT stack of its own. One thread only.
class find_matcher {
 public:
  explicit find_matcher(const find_pattern& pattern);
  ~find_matcher();
  find_matcher(const find_matcher&) = delete;
  find_matcher& operator=(const find_matcher&) = delete;

  enum class outcome { found, none, too_costly };

  // The first non-empty match starting in [from, end) of `text`, which is
  // valid UTF-8; `from` and `end` lie on character boundaries and the match
  // sees nothing past `end`. Sets [start, stop) when found.
  outcome next(std::string_view text, std::size_t from, std::size_t end, std::size_t& start,
               std::size_t& stop);

 private:
  const pcre2_real_code_8* code_;
  pcre2_real_match_data_8* data_ = nullptr;
  pcre2_real_match_context_8* context_ = nullptr;
  pcre2_real_jit_stack_8* stack_ = nullptr;
};

// One line with its matches: the line itself, or the part of a long one
// around its first match. Offsets count UTF-16 code units, as the page does.
struct found_line {
  std::size_t line = 0;    // from 1
  std::size_t column = 0;  // of `text` in the line
  std::string text;
  bool tail = false;                                       // the line goes on past `text`
  std::vector<std::pair<std::size_t, std::size_t>> marks;  // [start, end) in `text`
};

struct text_matches {
  std::size_t lines = 0;          // lines holding a match
  std::size_t matches = 0;        // the matches on them, each counted once
  std::vector<found_line> shown;  // the first of them, as many as asked for
  std::optional<std::string> error;
  bool stopped = false;  // `stop` turned true before the end
};

// The lines of `text` (valid UTF-8) that hold a match of `m`'s pattern,
// keeping the first `keep` whole, and the matches on them (which never
// overlap). A match counts on the line it starts on.
// Searched a window of lines at a time (no match crosses a window of about
// a megabyte); between windows `stop` is looked at.
text_matches search_text(find_matcher& m, std::string_view text, std::size_t keep,
                         const std::atomic<bool>* stop = nullptr);

}  // namespace ivrel
