// The page's stylesheets name families from several systems (font stacks), and
// the engine asks fontconfig for each of them again for every new size, weight
// and style a screen uses; one that is not installed costs as much as one that
// is. The page leaves out the ones this answers as unresolved, so its text is
// laid out with the same faces and fewer lookups. The test follows the engine's
// own: the match for the name must carry one of the pattern's families up to
// its last strong binding (the name itself, or an alias bound to it strongly).
#include "font_families.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string_view>

namespace ivrel::shell {
namespace {

struct pattern_free {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using pattern_ptr = std::unique_ptr<FcPattern, pattern_free>;

// The engine compares this many family values on each side.
constexpr int k_max_values = 16;

bool resolves_in_style(const std::string& family, int weight, int slant, FcConfig* config) {
  pattern_ptr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
  FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddInteger(pattern.get(), FC_SLANT, slant);
  if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return false;
  FcDefaultSubstitute(pattern.get());

  // The families that count: up to the last one bound strongly, or all of
  // them when none is.
  int count = 0;
  int last_strong = -1;
  for (;; ++count) {
    FcValue value;
    FcValueBinding binding;
    if (FcPatternGetWithBinding(pattern.get(), FC_FAMILY, count, &value, &binding) != FcResultMatch)
      break;
    if (binding != FcValueBindingWeak) last_strong = count;
  }
  int counted = std::min(last_strong < 0 ? count : last_strong + 1, k_max_values);

  FcResult result;
  pattern_ptr font(FcFontMatch(config, pattern.get(), &result));
  if (!font) return false;
  FcChar8* file = nullptr;
  if (FcPatternGetString(font.get(), FC_FILE, 0, &file) != FcResultMatch || !file ||
      access(reinterpret_cast<const char*>(file), R_OK) != 0)
    return false;
  for (int i = 0; i < counted; ++i) {
    FcChar8* wanted = nullptr;
    if (FcPatternGetString(pattern.get(), FC_FAMILY, i, &wanted) != FcResultMatch) continue;
    for (int j = 0; j < k_max_values; ++j) {
      FcChar8* has = nullptr;
      FcResult got = FcPatternGetString(font.get(), FC_FAMILY, j, &has);
      if (got == FcResultNoId) break;
      if (got == FcResultMatch && FcStrCmpIgnoreCase(wanted, has) == 0) return true;
    }
  }
  return false;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Names the engine resolves itself before asking the system, or pairs with a
// second name when the first is missing: never reported. (It asks the system
// for "-apple-system" as for any name, or gives it nothing at all.)
bool engine_handles(const std::string& family) {
  static constexpr std::array<std::string_view, 20> k_names = {
      "serif",       "sans-serif",    "monospace",       "cursive",    "fantasy",
      "math",        "emoji",         "fangsong",        "system-ui",  "system-font",
      "ui-serif",    "ui-sans-serif", "ui-monospace",    "ui-rounded", "courier",
      "courier new", "times",         "times new roman", "arial",      "helvetica"};
  std::string name = lowered(family);
  if (name.empty() || name.starts_with("-webkit-")) return true;
  return std::find(k_names.begin(), k_names.end(), name) != k_names.end();
}

}  // namespace

bool family_resolves(const std::string& family, FcConfig* config) {
  if (family.empty() || family.find('\0') != std::string::npos) return false;
  return resolves_in_style(family, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, config) ||
         resolves_in_style(family, FC_WEIGHT_BOLD, FC_SLANT_ROMAN, config) ||
         resolves_in_style(family, FC_WEIGHT_REGULAR, FC_SLANT_ITALIC, config);
}

std::vector<std::string> unresolved_families(const std::vector<std::string>& families,
                                             FcConfig* config) {
  std::vector<std::string> missing;
  for (const auto& family : families) {
    if (engine_handles(family) || family.find('\0') != std::string::npos) continue;
    if (!family_resolves(family, config)) missing.push_back(family);
  }
  return missing;
}

}  // namespace ivrel::shell
