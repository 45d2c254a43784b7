// read_doc, save_doc and atomic_write: whole documents between disk and text.
#include "commands/documents.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "commands/buffers.h"
#include "commands/paths.h"
#include "commands/refusals.h"
#include "commands/save_hooks.h"
#include "commands/save_private.h"
#include "commands/utf8.h"
#include "commands/wire_messages.h"

namespace ivrel {
namespace {

using detail::version_of;

// Reads go in slices small enough to stay in cache between the copy from
// the kernel, the UTF-8 check and the copy into the text.
constexpr std::size_t k_slice = std::size_t{256} << 10;
// The most links a save follows to find the real document, as the kernel does.
constexpr int k_max_links = 40;

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// One read, retried when a signal interrupts it.
ssize_t read_some(int fd, char* into, std::size_t n) {
  ssize_t got;
  do got = read(fd, into, n);
  while (got < 0 && errno == EINTR);
  return got;
}

// Follows the whole chain of symbolic links at `path`, so a save reaches the
// document itself and the link stays a link. Stops at the first name that is
// not a link, or that cannot be looked at (a new file, or a failure that the
// write itself will report).
result<std::string> resolve_links(const std::string& path) {
  std::string at = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    if (hops == k_max_links) return fail(os_error_text(ELOOP));
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
      ssize_t n = readlink(at.c_str(), link.data(), link.size());
      if (n < 0) return fail(os_error_text(errno));
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(link.size() * 2);
    }
    if (!link.empty() && link[0] == '/') {
      at = std::move(link);
    } else {
      auto dir = parent_path(at);
      at = join_path(dir ? *dir : std::string(), link);
    }
  }
}

// Holds the process's one lock for a path while it lives: saves to one
// document take turns, so each starts from what the one before left.
class path_lock {
 public:
  explicit path_lock(const std::string& path) {
    {
      std::lock_guard<std::mutex> table_guard(table_mutex());
      it_ = table().try_emplace(path).first;
      ++it_->second.users;
    }
    it_->second.lock.lock();
  }
  ~path_lock() {
    it_->second.lock.unlock();
    std::lock_guard<std::mutex> table_guard(table_mutex());
    if (--it_->second.users == 0) table().erase(it_);
  }
  path_lock(const path_lock&) = delete;
  path_lock& operator=(const path_lock&) = delete;

 private:
  struct entry {
    std::mutex lock;
    int users = 0;
  };
  static std::mutex& table_mutex() {
    static std::mutex m;
    return m;
  }
  static std::map<std::string, entry>& table() {
    static std::map<std::string, entry> t;
    return t;
  }
  std::map<std::string, entry>::iterator it_;
};

// Orders saves into one folder across processes of this program: the look
// at the version and the exchange that follows must not interleave with
// another process's, or one's undo can throw away the other's new text.
// Where the file system has no such locks, or a holder does not let go
// within a few seconds, the save goes on without it.
class folder_lock {
 public:
  explicit folder_lock(const std::string& dir)
      : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!fd_) return;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > give_up)
        return;
      usleep(1000);
    }
  }

 private:
  // Closing the folder lets the lock go.
  detail::unique_fd fd_;
};

// The mode denies this user writing, or denies everyone (root included,
// whom the system would let write anyway).
bool is_read_only(const struct stat& st, const std::string& path) {
  if ((st.st_mode & 0222) == 0) return true;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

}  // namespace

namespace detail {
save_hooks& hooks() {
  static save_hooks h;
  return h;
}
}  // namespace detail

result<std::string> read_doc(const std::string& path, std::uint64_t limit,
                             const std::atomic<bool>* stop) {
  if (has_nul(path)) return fail(std::string(k_nul_in_path));
  // Looked at before opening: opening a device or a pipe can itself wait or
  // act. Opened without waiting, in case one took the name meanwhile.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return fail(os_error_text(errno));
  if (auto why = not_a_document(st.st_mode)) return fail(*why);
  if (static_cast<std::uint64_t>(st.st_size) > limit) return fail(too_large_message(st.st_size));
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  detail::unique_fd closer(fd);
  if (fstat(fd, &st) != 0) return fail(os_error_text(errno));
  if (auto why = not_a_document(st.st_mode)) return fail(*why);
  if (static_cast<std::uint64_t>(st.st_size) > limit) return fail(too_large_message(st.st_size));

  std::string text;
  std::size_t slice_size = k_slice;
  if (st.st_size > 0) {
    auto size = static_cast<std::size_t>(st.st_size);
    reserve_buffer(text, size);
    slice_size = std::min(k_slice, size + 1);
  }

  // Each slice goes through a small buffer that stays in cache, is appended
  // (no zero-filling of the text first) and checked while still in cache.
  // Past the reserved room (a file that grew, or one that reports no size
  // and keeps giving bytes, as files under /proc do) the text grows as it
  // must, up to the limit.
  std::unique_ptr<char[]> slice(new char[slice_size]);
  std::size_t checked = 0;
  for (;;) {
    if (stop && stop->load(std::memory_order_relaxed)) return fail(std::string(k_read_stopped));
    ssize_t got = read_some(fd, slice.get(), slice_size);
    if (got < 0) return fail(os_error_text(errno));
    if (got == 0) break;
    if (text.size() + static_cast<std::size_t>(got) > limit) {
      return fail(st.st_size > 0 ? too_large_message(text.size() + static_cast<std::size_t>(got))
                                 : too_large_past_message(limit));
    }
    text.append(slice.get(), static_cast<std::size_t>(got));
    checked += utf8_valid_prefix(std::string_view(text).substr(checked));
    // More than 3 unchecked bytes cannot be a sequence cut by the slice.
    if (text.size() - checked > 3) return fail(std::string(k_not_valid_utf8));
  }
  if (checked != text.size()) return fail(std::string(k_not_valid_utf8));
  return text;
}

result<std::optional<std::string>> doc_version(const std::string& path) {
  if (has_nul(path)) return fail(std::string(k_nul_in_path));
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return fail(os_error_text(errno));
  }
  if (auto why = not_a_document(st.st_mode)) return fail(*why);
  return std::optional<std::string>(version_of(st));
}

result<std::string> save_doc(const std::string& path, std::string_view content,
                             const save_options& options) {
  return atomic_write(path, content, options);
}

result<std::string> atomic_write(const std::string& path, std::string_view bytes,
                                 const save_options& options) {
  if (!parent_path(path)) return fail("no parent directory");
  if (has_nul(path)) return fail(std::string(k_nul_in_path));

  auto resolved = resolve_links(path);
  if (!resolved) return fail(resolved.message());
  const std::string& target = resolved.value();
  auto dir = parent_path(target);
  if (!dir) return fail("no parent directory");

  path_lock lock(target);
  folder_lock across_processes(*dir);
  struct stat old;
  bool exists = lstat(target.c_str(), &old) == 0;
  // A missing folder or a file standing for one is reported by the write.
  if (!exists && errno != ENOENT && errno != ENOTDIR) return fail(os_error_text(errno));
  if (exists) {
    if (auto why = not_a_document(old.st_mode)) return fail(*why);
    if (!options.write_read_only && is_read_only(old, target))
      return fail(std::string(k_read_only));
    // Refused early when it is plain; the replace itself checks again.
    if (options.expect && version_of(old) != *options.expect)
      return fail(std::string(k_changed_on_disk));
  }
  detail::remove_stale_temps(*dir);

  if (exists && old.st_nlink > 1) return detail::write_in_place(target, bytes, options);
  auto replaced =
      detail::replace_through_temp(*dir, target, exists ? &old : nullptr, bytes, options.expect);
  using kind = detail::replace_outcome::kind;
  if (replaced.how == kind::done) return std::move(replaced.version_or_message);
  if (replaced.how == kind::failed) return fail(std::move(replaced.version_or_message));
  return detail::write_in_place(target, bytes, options);
}

}  // namespace ivrel
