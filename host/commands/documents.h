// Reading documents and writing them back without ever leaving half a text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/wire_messages.h"
#include "result.h"

namespace ivrel {

// The largest document read_doc opens. The window takes a read_doc answer
// of up to 2^30 - 2 UTF-16 code units of JSON (measured: one unit more
// arrives as undefined) and shows 256 MiB of text in about 13 s.
inline constexpr std::uint64_t k_read_limit = std::uint64_t{256} << 20;

// The longest read_doc answer (JSON text, in bytes, never fewer than its
// code units) sent to the window: room left for the escapes of control
// characters, which take six bytes each.
inline constexpr std::size_t k_answer_limit = std::size_t{512} << 20;

// What a read stopped through its `stop` flag answers.
inline constexpr std::string_view k_read_stopped = "the read was stopped";

// The whole regular file at `path` as text. Refuses other kinds of file
// (refusals.h), files over `limit` bytes (too_large_message), text that is
// not valid UTF-8 (k_not_valid_utf8); the I/O error text otherwise. Never
// waits on a pipe or device. With `stop`, a read that sees it turn true
// between slices gives up with k_read_stopped.
result<std::string> read_doc(const std::string& path, std::uint64_t limit = k_read_limit,
                             const std::atomic<bool>* stop = nullptr);

struct save_options {
  // The version the page last read: the write refuses with
  // k_changed_on_disk unless the document is still that version when it
  // is replaced (a missing document is written again).
  std::optional<std::string> expect;
  // Writes a document whose mode denies writing (keeping that mode)
  // instead of refusing with k_read_only.
  bool write_read_only = false;
};

// Makes `bytes` the content of the regular file at `path` (links followed;
// created when missing), so the file is at every moment either the old
// content or the whole new one. A file is replaced through a temporary file
// `.ivrel-tmp-<pid>-<n>` beside it, this user's alone (mode 0600, and
// nameless while it is written where the file system allows), that then
// takes over its owner, extended attributes and mode (a new document: a new
// file's mode); where that cannot keep them (hard links, an owner or
// attribute this user cannot set, a folder that takes no new names) it is
// written in place behind a backup copy. Saves to one path are serialized.
// Answers the version of the written file. Any thread.
result<std::string> atomic_write(const std::string& path, std::string_view bytes,
                                 const save_options& options = {});

// atomic_write of the UTF-8 text `content`.
result<std::string> save_doc(const std::string& path, std::string_view content,
                             const save_options& options = {});

// A token that changes whenever the document at `path` (links followed) is
// rewritten or replaced: device, inode, size and modification time. nullopt
// when there is no document; the refusal when it is no regular file; an
// error text when it cannot be looked at. Opens nothing.
result<std::optional<std::string>> doc_version(const std::string& path);

}  // namespace ivrel
