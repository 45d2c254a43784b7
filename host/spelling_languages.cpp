// The spell checker's languages from the locale's language names.
#include "spelling_languages.h"

#include <algorithm>

namespace ivrel {

std::vector<std::string> spelling_languages(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    std::string lang = name.substr(0, name.find_first_of(".@"));
    if (lang.empty() || lang == "C" || lang == "POSIX") continue;
    if (std::find(out.begin(), out.end(), lang) == out.end()) out.push_back(lang);
  }
  if (out.empty()) out.emplace_back(k_fallback_spelling_language);
  return out;
}

}  // namespace ivrel
