// Reading documents and replacing them atomically.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace ivrel {

// The whole file as text; "not valid UTF-8" or the I/O error text otherwise.
result<std::string> read_doc(const std::string& path);

// Replaces the file at `path` with `content` through atomic_write.
result<void> save_doc(const std::string& path, std::string_view content);

// Writes `bytes` to a fresh temporary file beside the target and renames it
// onto the target, so the target is either the old file or the whole new one.
result<void> atomic_write(const std::string& path, std::string_view bytes);

}  // namespace ivrel
