// Pieces of the save path shared by the atomic replace, the in-place write
// and their temporary and backup files.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/documents.h"
#include "result.h"

namespace ivrel::detail {

// An open file descriptor, closed when it goes.
class unique_fd {
 public:
  unique_fd() = default;
  explicit unique_fd(int fd) : fd_(fd) {}
  ~unique_fd();
  unique_fd(unique_fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  unique_fd& operator=(unique_fd&& other) noexcept;
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now, answering close's errno (0 when it went well).
  int close_now();

 private:
  int fd_ = -1;
};

// The token doc_version answers for a file with these attributes.
std::string version_of(const struct stat& st);

// True when `pid` may still be running (a process of another user counts).
bool process_alive(pid_t pid);

// The process id in a name `.ivrel-tmp-<pid>` or `.ivrel-tmp-<pid>-<n>`.
std::optional<pid_t> temp_owner(std::string_view name);

// A file a save makes beside a document (the new text, or a backup of the
// old one): this user's alone (mode 0600) from its creation until it is given
// the document's attributes. It has no name while it is filled where the file
// system allows (a save ended meanwhile leaves nothing behind), else the
// unique temporary name `.ivrel-tmp-<pid>-<n>` from the start.
struct save_file {
  unique_fd fd;
  std::string path;    // empty while it has no name
  std::string serial;  // the "<pid>-<n>" of its name, once it has one
};

// Makes a save file in `dir` (never through a file or link already at a
// name). Answers 0 or the errno.
int create_save_file(const std::string& dir, save_file& file);

// The lasting name of a save file for the serial "<pid>-<n>" of its name.
using save_file_name = std::function<std::string(std::string_view serial)>;

// Gives the complete `file` its lasting name in `dir`, `name_for(serial)`: a
// nameless file is linked there with the first free serial, a named one is
// renamed there under its own. Answers 0 or the errno.
int name_save_file(const std::string& dir, save_file& file, const save_file_name& name_for);

// The name a save file keeps when it replaces the document: its temporary one.
std::string temp_file_name(std::string_view serial);

enum class save_step;

// Runs the tests' hook for `step` of `file` (save_hooks.h), when one is set.
void note_step(save_step step, const save_file& file);

// Removes a save file that has a name; a nameless one goes when it is closed.
void discard_save_file(save_file& file);

// The mode a file newly made in `dir` gets (the file-creation mask, or the
// folder's default access list): the mode a new document takes.
mode_t new_file_mode(const std::string& dir);

// Removes from `dir` the temporary files left by processes that have ended:
// only regular files this user owns. Failures are ignored.
void remove_stale_temps(const std::string& dir);

// Writes all of `bytes` at `offset`. Answers 0 or the errno.
int write_all(int fd, std::string_view bytes, off_t offset);

// Copies the whole content of `from` (from its start) to `to` (from its
// start). Answers 0 or the errno.
int copy_content(int from, int to);

// Flushes the folder itself, so names made or removed in it last.
void sync_dir(const std::string& dir);

// How a replace through a temporary file ended.
struct replace_outcome {
  enum class kind {
    done,      // the document is the new text; `version` is its version
    in_place,  // nothing done: the replace would lose something, write in place
    failed,    // nothing changed; `message` says why
  };
  kind how;
  std::string version_or_message;
};

// Replaces the document at `target` (no link; `old` its attributes, null
// when there is none) with `bytes` through a temporary file in `dir` that
// takes over its owner, extended attributes and mode. With `expect`, the
// replace happens only while the document is still that version.
replace_outcome replace_through_temp(const std::string& dir, const std::string& target,
                                     const struct stat* old, std::string_view bytes,
                                     const std::optional<std::string>& expect);

// Writes `bytes` over the content of the existing document at `target`,
// keeping a backup of the old content until the new content is complete on
// disk. Refuses unless the document is the version `options.expect` (when
// given); with `options.write_read_only` its owner writes it even without
// a write bit. Answers the version written.
result<std::string> write_in_place(const std::string& target, std::string_view bytes,
                                   const save_options& options);

}  // namespace ivrel::detail
