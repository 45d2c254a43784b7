// Text helpers shared by the commands: byte strings to text, OS error texts,
// compact JSON strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ivrel {

// File-system bytes as UTF-8 text, every invalid sequence replaced by U+FFFD.
std::string to_text(std::string_view bytes);

// "No such file or directory (os error 2)".
std::string os_error_text(int errnum);

// Appends `text` as a JSON string literal (quotes included).
void append_json_string(std::string& out, std::string_view text);

// The last component of a path, or empty when it has none ("", "/", "..").
std::string_view last_component(std::string_view path);

}  // namespace ivrel

namespace ivrel {

// The path without its last component, or nullopt when it has none ("" or "/").
// A single relative component has the empty parent (the working directory).
std::optional<std::string> parent_path(std::string_view path);

}  // namespace ivrel
