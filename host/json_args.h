// The JSON the page sends the host, bounded in size and depth before anything
// walks it: deep nesting ends in a refusal, never in a recursion that
// overflows the stack.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "result.h"

namespace ivrel {

// No call the page makes nests its arguments anywhere near this deep.
inline constexpr std::size_t k_max_args_depth = 64;

// `text` parsed as JSON (empty text as an empty object) when it is at most
// `max_size` bytes and nests arrays and objects at most `max_depth` levels
// deep; else "larger than N MiB", "nested deeper than N levels", or the
// parser's description of the syntax error. Parses without recursion. Any
// thread.
result<nlohmann::json> parse_args(std::string_view text, std::size_t max_size,
                                  std::size_t max_depth = k_max_args_depth);

}  // namespace ivrel
