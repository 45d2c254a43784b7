// The error messages the page recognises by their text, one constant each.
// ui/sources/wireMessages.ts holds the same texts, and its test reads this
// file to pair them, so a change on one side alone fails there.
#pragma once

#include <string_view>

namespace ivrel {

// read_doc: the file's bytes are not UTF-8 text.
inline constexpr std::string_view k_not_valid_utf8 = "not valid UTF-8";
// save_doc with `expect`: the document on disk is another version by now.
inline constexpr std::string_view k_changed_on_disk = "changed on disk since it was opened";
// save_doc without `write_read_only`: the document's mode denies writing.
inline constexpr std::string_view k_read_only = "the file is read-only";

}  // namespace ivrel
