// File helpers of the save path: descriptors, unique names for temporary
// and backup files, removing what ended processes left, whole writes and
// copies.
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
#include "commands/save_private.h"

namespace ivrel::detail {
namespace {

constexpr std::string_view k_temp_prefix = ".ivrel-tmp-";
std::atomic<unsigned long> g_counter{0};
// Names taken by others are stepped over; this many in a row end the write.
constexpr int k_max_tries = 100000;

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

int create_unique(const std::string& dir, std::string_view prefix, unique_fd& fd,
                  std::string& path) {
  const std::string stem = join_path(dir, std::string(prefix) + std::to_string(getpid()) + "-");
  for (int tries = 0;; ++tries) {
    path = stem + std::to_string(g_counter.fetch_add(1, std::memory_order_relaxed));
    int f = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (f >= 0) {
      fd = unique_fd(f);
      return 0;
    }
    if (errno != EEXIST || tries == k_max_tries) return errno;
  }
}

int create_temp(const std::string& dir, unique_fd& fd, std::string& path) {
  return create_unique(dir, k_temp_prefix, fd, path);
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
