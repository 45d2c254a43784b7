// Replacing a document through a temporary file, private while it is
// written, that then takes over the document's owner, extended attributes
// and mode; with an expected version, the check is made atomic with the
// replace by exchanging the two names.
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "commands/documents.h"
#include "commands/paths.h"
#include "commands/save_hooks.h"
#include "commands/save_private.h"

namespace ivrel::detail {
namespace {

using outcome = replace_outcome;

outcome done_with(std::string version) { return {outcome::kind::done, std::move(version)}; }
outcome write_in_place_instead() { return {outcome::kind::in_place, {}}; }
outcome failed_with(std::string message) { return {outcome::kind::failed, std::move(message)}; }
outcome failed_with(int err) { return failed_with(os_error_text(err)); }

// The folder would not let this user make or replace the name.
bool denied(int err) { return err == EACCES || err == EPERM; }

// The file system cannot exchange names or rename without replacing.
bool unsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

// Reads a list or a value through `get(buffer, size)`, which answers the
// length or -1; the room grows while it is too small. Answers 0 or the errno.
template <class Get>
int read_sized(std::string& out, Get get) {
  for (;;) {
    ssize_t n = get(nullptr, 0);
    if (n < 0) return errno;
    out.resize(static_cast<std::size_t>(n));
    n = get(out.data(), out.size());
    if (n >= 0) {
      out.resize(static_cast<std::size_t>(n));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

std::vector<std::string> split_names(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) names.emplace_back(list, at, end - at);
    at = end + 1;
  }
  return names;
}

// Gives the temporary file `fd` the extended attributes of `target`, and
// only those. False when one cannot be reproduced.
bool copy_xattrs(int fd, const std::string& target) {
  std::string list;
  int err =
      read_sized(list, [&](char* b, std::size_t n) { return llistxattr(target.c_str(), b, n); });
  if (err == ENOTSUP)
    list.clear();
  else if (err != 0)
    return false;
  const auto wanted = split_names(list);
  for (const auto& name : wanted) {
    std::string value;
    if (read_sized(value, [&](char* b, std::size_t n) {
          return lgetxattr(target.c_str(), name.c_str(), b, n);
        }) != 0)
      return false;
    // A label the new file already carries (as a security label usually
    // is) is left alone: setting it may take a privilege.
    std::string have;
    if (read_sized(
            have, [&](char* b, std::size_t n) { return fgetxattr(fd, name.c_str(), b, n); }) == 0 &&
        have == value)
      continue;
    if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  list.clear();
  err = read_sized(list, [&](char* b, std::size_t n) { return flistxattr(fd, b, n); });
  if (err == ENOTSUP) return true;
  if (err != 0) return false;
  return std::ranges::all_of(split_names(list), [&](const std::string& name) {
    return std::ranges::find(wanted, name) != wanted.end() || fremovexattr(fd, name.c_str()) == 0;
  });
}

// Owner first (a change of owner clears the set-id bits), then the extended
// attributes (an access list sets group bits), then the mode.
bool copy_attributes(int fd, const std::string& target, const struct stat& old) {
  struct stat now;
  if (fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0)
    return false;
  if (!copy_xattrs(fd, target)) return false;
  const mode_t mode = old.st_mode & 07777;
  if (fchmod(fd, mode) != 0 || fstat(fd, &now) != 0) return false;
  // The system drops a set-group-id bit it does not allow, without an error.
  return (now.st_mode & 07777) == mode;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Puts the complete temporary file in place while the document is still
// the version `expect` (or still missing, when it was).
outcome replace_expecting(const std::string& temp, const std::string& target, bool existed,
                          const struct stat& mine, const std::string& version,
                          const std::string& expect) {
  auto discard = [&] { unlink(temp.c_str()); };
  const bool can_swap = !hooks().refuse_exchange;
  if (existed) {
    if (can_swap &&
        renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
      // The old document now stands at the temporary name: it must be the
      // version the page read, or another program wrote first.
      struct stat was;
      if (lstat(temp.c_str(), &was) == 0 && S_ISREG(was.st_mode) && version_of(was) == expect) {
        discard();
        return done_with(version);
      }
      struct stat now;
      if (lstat(target.c_str(), &now) == 0 && same_file(now, mine))
        renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
      // Now the temporary name holds the new text, or (when yet another
      // program replaced the document meanwhile) a version already superseded.
      discard();
      return failed_with(std::string(k_changed_on_disk));
    }
    int err = can_swap ? errno : EINVAL;
    if (err != ENOENT && !unsupported(err)) {
      discard();
      return denied(err) ? write_in_place_instead() : failed_with(err);
    }
    // Gone since the look: written again, as a missing document is.
    existed = err != ENOENT;
  }
  if (!existed && can_swap) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return done_with(version);
    int err = errno;
    if (err == EEXIST) {
      discard();
      return failed_with(std::string(k_changed_on_disk));
    }
    if (!unsupported(err)) {
      discard();
      return failed_with(err);
    }
  }
  // A file system that can do neither: look, then rename.
  struct stat now;
  if (lstat(target.c_str(), &now) == 0 && version_of(now) != expect) {
    discard();
    return failed_with(std::string(k_changed_on_disk));
  }
  if (rename(temp.c_str(), target.c_str()) == 0) return done_with(version);
  int err = errno;
  discard();
  return existed && denied(err) ? write_in_place_instead() : failed_with(err);
}

}  // namespace

replace_outcome replace_through_temp(const std::string& dir, const std::string& target,
                                     const struct stat* old, std::string_view bytes,
                                     const std::optional<std::string>& expect) {
  save_file temp;
  int err = create_save_file(dir, temp);
  if (err != 0) return old && denied(err) ? write_in_place_instead() : failed_with(err);
  auto discard = [&] { discard_save_file(temp); };
  note_step(save_step::temp_made, temp);

  err = write_all(temp.fd.get(), bytes, 0);
  if (err == 0) {
    note_step(save_step::temp_filled, temp);
    err = name_save_file(dir, temp, temp_file_name);
  }
  if (err != 0) {
    discard();
    return failed_with(err);
  }
  note_step(save_step::temp_named, temp);
  // Private until now: the document's attributes, or a new file's mode.
  const int fd = temp.fd.get();
  if (old && !copy_attributes(fd, target, *old)) {
    discard();
    return write_in_place_instead();
  }
  if (!old && fchmod(fd, new_file_mode(dir)) != 0) {
    err = errno;
    discard();
    return failed_with(err);
  }
  // On stable storage before the rename: after a power cut the document is
  // the old one or the new one, never an empty file.
  struct stat mine {};
  if (fsync(fd) != 0 || fstat(fd, &mine) != 0) err = errno;
  if (err == 0) err = temp.fd.close_now();
  if (err != 0) {
    discard();
    return failed_with(err);
  }
  // A rename keeps inode and times: this is the version the document gets.
  std::string version = version_of(mine);

  if (hooks().before_replace) hooks().before_replace();
  if (expect) return replace_expecting(temp.path, target, old != nullptr, mine, version, *expect);
  if (rename(temp.path.c_str(), target.c_str()) == 0) return done_with(version);
  err = errno;
  discard();
  return old && denied(err) ? write_in_place_instead() : failed_with(err);
}

}  // namespace ivrel::detail
