// Whether the system's limit on watched files and folders (inotify instances
// or watches) is reached: GIO's monitors do not say so themselves — past the
// limit they are made and never report, or none is made at all.
#pragma once

#include <string>

namespace ivrel::shell {

// Looks through an inotify instance of its own, made at the first look and
// kept, so that other programs using up the instances later count for
// nothing. One owner; not for several threads at once.
class watch_limit_probe {
 public:
  watch_limit_probe() = default;
  ~watch_limit_probe();
  watch_limit_probe(const watch_limit_probe&) = delete;
  watch_limit_probe& operator=(const watch_limit_probe&) = delete;

  // True when the limit keeps a watch of `path` from being added now: no
  // inotify instance can be made, or no more watches (ENOSPC). A path that
  // cannot be watched for another reason (missing, not allowed) is not the
  // limit. Leaves no watch behind.
  bool reached(const std::string& path);

 private:
  int fd_ = -1;
};

// The process's probe. Main thread only.
watch_limit_probe& watch_limits();

}  // namespace ivrel::shell
