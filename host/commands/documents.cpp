// read_doc, save_doc and atomic_write: whole documents between disk and text.
#include "commands/documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include "commands/buffers.h"
#include "commands/paths.h"
#include "commands/utf8.h"
#include "commands/wire_messages.h"

namespace ivrel {
namespace {

// Reads go in slices small enough to stay in cache between the copy from
// the kernel, the UTF-8 check and the copy into the text.
constexpr std::size_t k_slice = std::size_t{256} << 10;
// The most links a save follows to find the real document, as the kernel does.
constexpr int k_max_links = 40;

class fd_closer {
 public:
  explicit fd_closer(int fd) : fd_(fd) {}
  ~fd_closer() {
    if (fd_ >= 0) close(fd_);
  }
  fd_closer(const fd_closer&) = delete;
  fd_closer& operator=(const fd_closer&) = delete;
  // Closes now, answering close's errno (0 when it went well).
  int close_now() {
    int rc = close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

std::string version_of(const struct stat& st) {
  char nanos[16];
  std::snprintf(nanos, sizeof nanos, "%09ld", static_cast<long>(st.st_mtim.tv_nsec));
  return std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-" +
         std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." + nanos;
}

// One read, retried when a signal interrupts it.
ssize_t read_some(int fd, char* into, std::size_t n) {
  ssize_t got;
  do got = read(fd, into, n);
  while (got < 0 && errno == EINTR);
  return got;
}

struct link_target {
  std::string path;
  std::optional<mode_t> kept_mode;  // the permission bits of an existing regular file
};

// Follows the whole chain of symbolic links at `path`, so a save reaches the
// document itself and the link stays a link. Stops at the first name that is
// not a link, or that cannot be looked at (a new file, or a failure that the
// write itself will report).
result<link_target> resolve_links(const std::string& path) {
  link_target t{path, std::nullopt};
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(t.path.c_str(), &st) != 0) return t;
    if (S_ISREG(st.st_mode)) t.kept_mode = st.st_mode & 0777;
    if (!S_ISLNK(st.st_mode)) return t;
    if (hops == k_max_links) return fail(os_error_text(ELOOP));
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
      ssize_t n = readlink(t.path.c_str(), link.data(), link.size());
      if (n < 0) return fail(os_error_text(errno));
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(link.size() * 2);
    }
    if (!link.empty() && link[0] == '/') {
      t.path = std::move(link);
    } else {
      auto dir = parent_path(t.path);
      t.path = join_path(dir ? *dir : std::string(), link);
    }
  }
}

std::atomic<unsigned long> g_temp_counter{0};
// Names taken by others are stepped over; this many in a row end the write.
constexpr int k_max_temp_tries = 100000;

// Creates a temporary file of its own in `dir`: exclusively, never through a
// file or link already standing at the name; a taken name moves on to the
// next one. Answers the open descriptor and fills `name`.
result<int> create_temp(const std::string& dir, std::string& name) {
  const std::string prefix = join_path(dir, ".ivrel-tmp-" + std::to_string(getpid()) + "-");
  for (int tries = 0;; ++tries) {
    name = prefix + std::to_string(g_temp_counter.fetch_add(1, std::memory_order_relaxed));
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST || tries == k_max_temp_tries) return fail(os_error_text(errno));
  }
}

// Writes, sets the kept permission bits and flushes the temporary file.
// Answers 0 or the errno of the step that failed.
int fill_temp(int fd, std::string_view bytes, std::optional<mode_t> mode, std::string* version) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (mode) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    if ((st.st_mode & 0777) != *mode && fchmod(fd, *mode) != 0) return errno;
  }
  // On stable storage before the rename: after a power cut the document is
  // the old one or the new one, never an empty file.
  if (fsync(fd) != 0) return errno;
  // A rename keeps inode and times: this is the version the document gets.
  if (version) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    *version = version_of(st);
  }
  return 0;
}

}  // namespace

result<std::string> read_doc(const std::string& path) {
  if (has_nul(path)) return fail(std::string(k_nul_in_path));
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  fd_closer closer(fd);

  std::string text;
  std::size_t slice_size = k_slice;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    auto size = static_cast<std::size_t>(st.st_size);
    reserve_buffer(text, size);
    slice_size = std::min(k_slice, size + 1);
  }

  // Each slice goes through a small buffer that stays in cache, is appended
  // (no zero-filling of the text first) and checked while still in cache.
  // Past the reserved room (a file that grew, or one that reports no size)
  // the text grows as it must.
  std::unique_ptr<char[]> slice(new char[slice_size]);
  std::size_t checked = 0;
  bool valid = true;
  for (;;) {
    ssize_t got = read_some(fd, slice.get(), slice_size);
    if (got < 0) return fail(os_error_text(errno));
    if (got == 0) break;
    text.append(slice.get(), static_cast<std::size_t>(got));
    if (valid) {
      checked += utf8_valid_prefix(std::string_view(text).substr(checked));
      // More than 3 unchecked bytes cannot be a sequence cut by the slice.
      valid = text.size() - checked <= 3;
    }
  }
  if (!valid || checked != text.size()) return fail(std::string(k_not_valid_utf8));
  return text;
}

result<void> save_doc(const std::string& path, std::string_view content) {
  return atomic_write(path, content);
}

result<std::string> save_doc_expecting(const std::string& path, std::string_view content,
                                       const std::string& expect) {
  auto current = doc_version(path);
  if (!current) return fail(current.message());
  if (current.value() && *current.value() != expect) return fail(std::string(k_changed_on_disk));
  std::string written;
  auto r = atomic_write(path, content, &written);
  if (!r) return fail(r.message());
  return written;
}

result<std::optional<std::string>> doc_version(const std::string& path) {
  if (has_nul(path)) return fail(std::string(k_nul_in_path));
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return fail(os_error_text(errno));
  }
  return std::optional<std::string>(version_of(st));
}

result<void> atomic_write(const std::string& path, std::string_view bytes,
                          std::string* written_version) {
  if (!parent_path(path)) return fail("no parent directory");
  if (has_nul(path)) return fail(std::string(k_nul_in_path));

  auto target = resolve_links(path);
  if (!target) return fail(target.message());
  auto dir = parent_path(target.value().path);
  if (!dir) return fail("no parent directory");

  std::string temp;
  auto fd = create_temp(*dir, temp);
  if (!fd) return fail(fd.message());
  fd_closer closer(fd.value());
  int err = fill_temp(fd.value(), bytes, target.value().kept_mode, written_version);
  if (err == 0) err = closer.close_now();
  if (err == 0 && rename(temp.c_str(), target.value().path.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temp.c_str());
    return fail(os_error_text(err));
  }
  return done{};
}

}  // namespace ivrel
