// Kernel pseudo file systems, by their magic numbers and /dev's device.
#include "commands/kernel_fs.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <optional>

namespace ivrel {
namespace {

// Magic numbers the header may lack.
constexpr unsigned long k_configfs_magic = 0x62656570;
constexpr unsigned long k_fusectl_magic = 0x65735543;
constexpr unsigned long k_mqueue_magic = 0x19800202;

constexpr std::array<unsigned long, 21> k_kernel_magics = {
    PROC_SUPER_MAGIC,      SYSFS_MAGIC,          DEBUGFS_MAGIC,      TRACEFS_MAGIC,
    SECURITYFS_MAGIC,      SELINUX_MAGIC,        SMACK_MAGIC,        CGROUP_SUPER_MAGIC,
    CGROUP2_SUPER_MAGIC,   RDTGROUP_SUPER_MAGIC, DEVPTS_SUPER_MAGIC, BPF_FS_MAGIC,
    PSTOREFS_MAGIC,        EFIVARFS_MAGIC,       BINFMTFS_MAGIC,     NSFS_MAGIC,
    USBDEVICE_SUPER_MAGIC, XENFS_SUPER_MAGIC,    k_configfs_magic,   k_fusectl_magic,
    k_mqueue_magic};

// /dev's device when /dev is a file system of its own (devtmpfs, or a tmpfs
// standing in for it); then nothing on it is a document.
std::optional<dev_t> dev_device() {
  static const std::optional<dev_t> device = []() -> std::optional<dev_t> {
    struct stat dev, root;
    if (stat("/dev", &dev) != 0 || stat("/", &root) != 0 || dev.st_dev == root.st_dev)
      return std::nullopt;
    return dev.st_dev;
  }();
  return device;
}

}  // namespace

bool on_kernel_fs(int fd, const struct stat& st) {
  if (dev_device() == st.st_dev) return true;
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  auto magic = static_cast<unsigned long>(fs.f_type);
  return std::find(k_kernel_magics.begin(), k_kernel_magics.end(), magic) != k_kernel_magics.end();
}

}  // namespace ivrel
