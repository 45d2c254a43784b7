// The watch-limit probe: one inotify instance, a watch added and removed at
// once.
#include "watch_limit.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace ivrel::shell {

watch_limit_probe::~watch_limit_probe() {
  if (fd_ >= 0) close(fd_);
}

bool watch_limit_probe::reached(const std::string& path) {
  if (fd_ < 0) fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ < 0) return errno == EMFILE || errno == ENFILE || errno == ENOMEM;
  int wd = inotify_add_watch(fd_, path.c_str(), IN_DELETE_SELF);
  if (wd < 0) return errno == ENOSPC;
  inotify_rm_watch(fd_, wd);
  return false;
}

watch_limit_probe& watch_limits() {
  static watch_limit_probe probe;
  return probe;
}

}  // namespace ivrel::shell
