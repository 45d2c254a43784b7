// The languages the web engine's spell checker is given: the user's, from the
// locale's language names.
#pragma once

#include <string>
#include <vector>

namespace ivrel {

// What the spell checker is given when the locale names no language (C, POSIX).
inline constexpr const char* k_fallback_spelling_language = "en_US";

// The spell checker's languages ("de_CH", "fr") from the locale's language
// names in order of preference (as g_get_language_names gives them: "de_CH.UTF-8",
// "de_CH", "de", "C"): each name without its codeset and modifier, once, in
// that order; C and POSIX left out. The fallback when none is left.
std::vector<std::string> spelling_languages(const std::vector<std::string>& names);

}  // namespace ivrel
