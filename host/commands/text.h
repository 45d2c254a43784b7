// Text helpers shared by the commands: byte strings to text, UTF-8 checks, OS
// error texts, compact JSON strings and path pieces.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ivrel {

// File-system bytes as UTF-8 text, every maximal invalid subpart replaced by
// one U+FFFD.
std::string to_text(std::string_view bytes);

// Length of the longest prefix of `bytes` made of whole, valid UTF-8
// sequences. When it falls short, the rest begins with an invalid sequence or
// with a valid one cut off by the end of `bytes` (then at most 3 bytes).
std::size_t utf8_valid_prefix(std::string_view bytes);

inline bool is_valid_utf8(std::string_view bytes) {
  return utf8_valid_prefix(bytes) == bytes.size();
}

// "No such file or directory (os error 2)".
std::string os_error_text(int errnum);

// The I/O layer's message for a path holding a NUL character.
inline constexpr std::string_view k_nul_in_path = "file name contained an unexpected NUL byte";

// Appends `text` as a JSON string literal (quotes included). Large texts get
// their exact room first, so a 100 MB document is never copied by growth.
void append_json_string(std::string& out, std::string_view text);

// The size of what append_json_string appends for `text`.
std::size_t json_string_size(std::string_view text);

// The last component of a path, or empty when it has none ("", "/", "..").
// Repeated and trailing separators and inner "." components are ignored.
std::string_view last_component(std::string_view path);

// The path without its last component, or nullopt when it has none ("" or
// "/"). A single relative component has the empty parent (the working
// directory).
std::optional<std::string> parent_path(std::string_view path);

// `dir` joined with `name` by one "/": nothing is added after an empty `dir`
// or one that already ends in "/".
std::string join_path(std::string_view dir, std::string_view name);

}  // namespace ivrel
