// Reading documents and replacing them atomically.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/wire_messages.h"
#include "result.h"

namespace ivrel {

// The whole file as text; k_not_valid_utf8 or the I/O error text otherwise.
result<std::string> read_doc(const std::string& path);

// Replaces the file at `path` with `content` through atomic_write.
result<void> save_doc(const std::string& path, std::string_view content);

// The same, refusing with k_changed_on_disk when the document on disk is no
// longer the version `expect` (a missing document is written again). Answers
// the version of the written document.
result<std::string> save_doc_expecting(const std::string& path, std::string_view content,
                                       const std::string& expect);

// Writes `bytes` to a fresh temporary file beside the target and renames it
// onto the target, so the target is either the old file or the whole new one.
// With `written_version`, that is set to the version of the new file.
result<void> atomic_write(const std::string& path, std::string_view bytes,
                          std::string* written_version = nullptr);

// A token that changes whenever the document at `path` (links followed) is
// rewritten or replaced: device, inode, size and modification time. nullopt
// when there is no document; an error text when it cannot be looked at.
result<std::optional<std::string>> doc_version(const std::string& path);

}  // namespace ivrel
