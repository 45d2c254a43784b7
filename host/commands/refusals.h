// Messages for paths that are no document to open or write: the wrong kind of
// file, or one too large for the window.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ivrel {

// Why a file of type `mode` (st_mode) is no document, or nullopt for a
// regular file. A folder answers the system's own text for EISDIR.
std::optional<std::string> not_a_document(mode_t mode);

// A size for people: "512 B", "1.5 KB", "12.0 MB", "1.2 GB" (units of 1024).
std::string size_text(std::uint64_t bytes);

// "too large to open (1.2 GB)".
std::string too_large_message(std::uint64_t bytes);

// For a file that reported no size and kept giving bytes past `limit`:
// "too large to open (more than 256.0 MB)".
std::string too_large_past_message(std::uint64_t limit);

}  // namespace ivrel
