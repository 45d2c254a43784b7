// Which named font families this system has, as the web engine resolves them.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

namespace ivrel::shell {

// True when the engine's font lookup can give `family` a face: fontconfig
// matches a font whose family is the name or one of the names it is strongly
// bound to. Tried upright, bold and italic; one of them is enough. `config`
// null: the process's current configuration.
bool family_resolves(const std::string& family, FcConfig* config = nullptr);

// The names of `families` that resolve to nothing, in their order. Names the
// engine treats on its own (generic families, system keywords, the names it
// pairs with another) are never among them.
std::vector<std::string> unresolved_families(const std::vector<std::string>& families,
                                             FcConfig* config = nullptr);

}  // namespace ivrel::shell
