// Pieces of the save path shared by the atomic replace, the in-place write
// and their temporary and backup files.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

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

// Creates a file of this process's own in `dir`, named `<prefix><pid>-<n>`
// with the first free n: exclusively, never through a file or link already
// at the name. Answers 0 and fills `fd` and `path`, or the errno.
int create_unique(const std::string& dir, std::string_view prefix, unique_fd& fd,
                  std::string& path);

// create_unique with the prefix ".ivrel-tmp-".
int create_temp(const std::string& dir, unique_fd& fd, std::string& path);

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
