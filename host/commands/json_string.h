// JSON string literals: writing them, and their size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ivrel {

// Appends `text` as a JSON string literal (quotes included). Large texts get
// their exact room first, so a 100 MB document is never copied by growth.
void append_json_string(std::string& out, std::string_view text);

// The size of what append_json_string appends for `text`.
std::size_t json_string_size(std::string_view text);

// The same when json_string_size(text) is already known as `size`.
void append_json_string(std::string& out, std::string_view text, std::size_t size);

}  // namespace ivrel
