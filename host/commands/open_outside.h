// Which local files a document's links may hand to the desktop's default
// application: ones that exist and that nothing could run as a program.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace ivrel {

inline constexpr std::string_view k_refused_program = "it could run as a program";
inline constexpr std::string_view k_refused_launcher = "it is a desktop launcher";
inline constexpr std::string_view k_refused_special = "it is not a regular file or folder";

// The file: URI to hand to the desktop for `path` (links followed): a folder,
// or a regular file that is not refused. Refused, in this order: anything
// that is neither (k_refused_special); a file with an execute bit, or whose
// content type GIO says can be executable — programs, scripts and every
// other text type — unless it is an image (k_refused_program); a desktop
// launcher by name or content (k_refused_launcher); archives that run as
// programs (Windows programs, Java archives, AppImages: k_refused_program).
// The system's text when the path cannot be looked at, such as a missing
// file. Reads at most the first 4 KB of the file. Blocking; any thread.
result<std::string> outside_uri(const std::string& path);

}  // namespace ivrel
