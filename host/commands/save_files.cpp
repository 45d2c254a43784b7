// File helpers of the save path: descriptors, the private temporary and
// backup files and their unique names, removing what ended processes left,
// whole writes and copies.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <memory>

#include "commands/paths.h"
#include "commands/save_hooks.h"
#include "commands/save_private.h"

namespace ivrel::detail {
namespace {

constexpr std::string_view k_temp_prefix = ".ivrel-tmp-";
constexpr mode_t k_private = 0600;
std::atomic<unsigned long> g_counter{0};
// Names taken by others are stepped over; this many in a row end the write.
constexpr int k_max_tries = 100000;

// "<pid>-<n>" with the next n of this process.
std::string next_serial() {
  return std::to_string(getpid()) + "-" +
         std::to_string(g_counter.fetch_add(1, std::memory_order_relaxed));
}

// Creates `<dir>/.ivrel-tmp-<serial>` exclusively, stepping over names
// taken. Answers 0 or the errno.
int create_named(const std::string& dir, save_file& file) {
  for (int tries = 0;; ++tries) {
    file.serial = next_serial();
    file.path = join_path(dir, temp_file_name(file.serial));
    int f = open(file.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, k_private);
    if (f >= 0) {
      file.fd = unique_fd(f);
      return 0;
    }
    if (errno != EEXIST || tries == k_max_tries) {
      file.path.clear();
      return errno;
    }
  }
}

// Links the nameless file `fd` at `path`: through its /proc name (which any
// user may), else by its descriptor (which takes a privilege). Answers 0 or
// the errno, EEXIST when the name is taken.
int link_nameless(int fd, const std::string& path) {
  if (hooks().refuse_naming_nameless) return ENOENT;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

}  // namespace

unique_fd::~unique_fd() {
  if (fd_ >= 0) close(fd_);
}

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int unique_fd::close_now() {
  int rc = close(fd_);
  fd_ = -1;
  return rc == 0 ? 0 : errno;
}

std::string version_of(const struct stat& st) {
  char nanos[16];
  std::snprintf(nanos, sizeof nanos, "%09ld", static_cast<long>(st.st_mtim.tv_nsec));
  return std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-" +
         std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." + nanos;
}

bool process_alive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

std::optional<pid_t> temp_owner(std::string_view name) {
  if (name.substr(0, k_temp_prefix.size()) != k_temp_prefix) return std::nullopt;
  name.remove_prefix(k_temp_prefix.size());
  pid_t pid = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (ec != std::errc() || end == name.data() || pid <= 0) return std::nullopt;
  std::string_view rest(end, static_cast<std::size_t>(name.data() + name.size() - end));
  if (rest.empty()) return pid;
  if (rest.size() < 2 || rest[0] != '-') return std::nullopt;
  for (char c : rest.substr(1))
    if (c < '0' || c > '9') return std::nullopt;
  return pid;
}

std::string temp_file_name(std::string_view serial) {
  return std::string(k_temp_prefix) + std::string(serial);
}

int create_save_file(const std::string& dir, save_file& file) {
  file = save_file{};
  int f = -1;
  if (!hooks().refuse_nameless)
    f = open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, k_private);
  // Any refusal of a nameless file (the file system has none, or the folder
  // takes no new files) is asked again of a named one, which says why.
  if (f >= 0)
    file.fd = unique_fd(f);
  else if (int err = create_named(dir, file))
    return err;
  // Exactly 0600, whatever the file-creation mask took away.
  return fchmod(file.fd.get(), k_private) == 0 ? 0 : errno;
}

int name_save_file(const std::string& dir, save_file& file, const save_file_name& name_for) {
  if (!file.path.empty()) {
    std::string lasting = join_path(dir, name_for(file.serial));
    if (lasting == file.path) return 0;
    if (rename(file.path.c_str(), lasting.c_str()) != 0) return errno;
    file.path = std::move(lasting);
    return 0;
  }
  for (int tries = 0;; ++tries) {
    std::string serial = next_serial();
    std::string path = join_path(dir, name_for(serial));
    int err = link_nameless(file.fd.get(), path);
    if (err == 0) {
      file.path = std::move(path);
      file.serial = std::move(serial);
      return 0;
    }
    if (err != EEXIST) break;
    if (tries == k_max_tries) return err;
  }
  // Nameless files this system cannot name (no /proc): the content goes
  // into a named one, complete on disk before it takes the lasting name.
  save_file named;
  if (int err = create_named(dir, named)) return err;
  int err = fchmod(named.fd.get(), k_private) == 0 ? 0 : errno;
  if (err == 0) err = copy_content(file.fd.get(), named.fd.get());
  if (err == 0 && fsync(named.fd.get()) != 0) err = errno;
  if (err != 0) {
    discard_save_file(named);
    return err;
  }
  file = std::move(named);
  return name_save_file(dir, file, name_for);
}

void discard_save_file(save_file& file) {
  if (!file.path.empty()) unlink(file.path.c_str());
  file.path.clear();
}

mode_t new_file_mode(const std::string& dir) {
  const char* at = dir.empty() ? "." : dir.c_str();
  // A file made as any new file is, and never written: nameless where it
  // can be, else removed at once.
  int fd = open(at, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  std::string probe;
  if (fd < 0) {
    for (int tries = 0; fd < 0 && tries < k_max_tries; ++tries) {
      probe = join_path(dir, temp_file_name(next_serial()));
      fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd >= 0) unlink(probe.c_str());
  }
  if (fd < 0) return k_private;
  struct stat st;
  mode_t mode = fstat(fd, &st) == 0 ? st.st_mode & 07777 : k_private;
  close(fd);
  return mode;
}

void note_step(save_step step, const save_file& file) {
  if (hooks().at_step) hooks().at_step(step, file.fd.get(), file.path);
}

void remove_stale_temps(const std::string& dir) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const pid_t self = getpid();
  const uid_t me = geteuid();
  while (const dirent* e = readdir(d)) {
    auto pid = temp_owner(e->d_name);
    if (!pid || *pid == self || process_alive(*pid)) continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
    unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

int write_all(int fd, std::string_view bytes, off_t offset) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = pwrite(fd, p, left, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    offset += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

int copy_content(int from, int to) {
  off_t in = 0;
  off_t out = 0;
  for (;;) {
    ssize_t n = copy_file_range(from, &in, to, &out, std::size_t{1} << 30, 0);
    if (n == 0) return 0;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    // Nothing copied yet and the kernel cannot copy between these two: by hand.
    if (in == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
      break;
    return errno;
  }
  constexpr std::size_t k_chunk = std::size_t{1} << 20;
  std::unique_ptr<char[]> buf(new char[k_chunk]);
  for (off_t at = 0;;) {
    ssize_t got = pread(from, buf.get(), k_chunk, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    if (int err = write_all(to, std::string_view(buf.get(), static_cast<std::size_t>(got)), at))
      return err;
    at += got;
  }
}

void sync_dir(const std::string& dir) {
  int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace ivrel::detail
