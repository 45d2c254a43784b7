// Path pieces, and the operating system's texts for failed file operations.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace ivrel {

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

// "No such file or directory (os error 2)".
std::string os_error_text(int errnum);

// The absolute path of what `path` names with every link on the way
// resolved (realpath), or the system's text when it cannot be resolved.
result<std::string> real_path(const std::string& path);

// The I/O layer's message for a path holding a NUL character.
inline constexpr std::string_view k_nul_in_path = "file name contained an unexpected NUL byte";

}  // namespace ivrel
