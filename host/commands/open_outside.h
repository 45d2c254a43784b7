// Which local files a document's links may hand to the desktop's default
// application: ones that exist and that nothing could run as a program, and
// only the very file that was checked.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "result.h"

namespace ivrel {

inline constexpr std::string_view k_refused_program = "it could run as a program";
inline constexpr std::string_view k_refused_launcher = "it is a desktop launcher";
inline constexpr std::string_view k_refused_special = "it is not a regular file or folder";
inline constexpr std::string_view k_refused_script = "it is a document that can run script";
inline constexpr std::string_view k_refused_changed = "it changed while it was being checked";

// A file checked for the desktop: its real path (links resolved, none left
// in it), the file: URI of that path, and the file's identity.
struct outside_file {
  std::string path;
  std::string uri;
  dev_t dev = 0;
  ino_t ino = 0;
};

// Checks the file at `path` (links followed) for the desktop: a folder, or a
// regular file that is not refused. Refused, in this order: anything that is
// neither (k_refused_special); a file with an execute bit, or whose content
// type GIO says can be executable — programs, scripts and every other text
// type — unless it is an image (k_refused_program); a desktop launcher by
// name or content (k_refused_launcher); SVG images, plain or compressed
// (k_refused_script); archives, installers and bundles that run as programs
// or install them (Windows programs, Java archives, AppImages, Flatpak,
// Snap, Debian and RPM packages, browser extensions, disc images:
// k_refused_program). What is checked is the file opened at the real path,
// so a link changed meanwhile cannot slip another file in (k_refused_changed).
// The system's text when the path cannot be looked at, such as a missing
// file. Reads at most the first 4 KB of the file. Blocking; any thread.
result<outside_file> check_outside(const std::string& path);

// Right before the hand-off: the URI to hand over when `file.path` still
// names, without a link anywhere on the way, the file that was checked;
// k_refused_changed when anything else stands there now. Any thread.
result<std::string> recheck_outside(const outside_file& file);

}  // namespace ivrel
