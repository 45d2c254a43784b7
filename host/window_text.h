// Texts the window shows that come from the page: the title naming the open
// document and the labels of the recent entries in the menu. The page only
// gives names; the host composes and cleans what is shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ivrel {

// The longest name a title or a menu label shows, in characters; a longer one
// ends in "…".
inline constexpr std::size_t k_shown_name_max = 120;

// `name` as the window shows it: invalid UTF-8 replaced by U+FFFD, control
// characters (line breaks among them) as spaces, whitespace at the ends
// trimmed, at most k_shown_name_max characters.
std::string shown_name(std::string_view name);

// "name — product", with "• " before it while `dirty`; just "product" when
// the name shows as nothing.
std::string document_title(std::string_view product, std::string_view name, bool dirty);

// A menu label that shows `text` as it is: underscores doubled, since a single
// one marks the mnemonic.
std::string menu_label(std::string_view text);

}  // namespace ivrel
