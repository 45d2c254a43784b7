// Telling kernel pseudo file systems (/proc, /sys, /dev and their like) from
// file systems that hold documents.
#pragma once

#include <sys/stat.h>

namespace ivrel {

// Whether the open folder `fd`, whose status is `st`, lies on a file system
// the kernel makes up: procfs, sysfs, devtmpfs (by /dev's device, as it
// reports tmpfs' magic), cgroups, debugfs, tracefs and the rest. Any thread.
bool on_kernel_fs(int fd, const struct stat& st);

}  // namespace ivrel
