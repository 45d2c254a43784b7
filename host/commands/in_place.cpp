// Writing a document over its own content, for when replacing it would lose
// something (another hard link, an owner or attribute this user cannot set,
// a folder that takes no new names). A backup of the old content is complete
// on disk before the document is touched and removed only once the new
// content is: a save ended at any moment leaves the document old, new, or
// recoverable from the backup.
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "commands/documents.h"
#include "commands/paths.h"
#include "commands/refusals.h"
#include "commands/save_hooks.h"
#include "commands/save_private.h"
#include "commands/utf8.h"

namespace ivrel::detail {
namespace {

// ".ivrel-backup-<pid>-<n>-<dev>-<ino>-<document name>": the process that
// wrote it, then the document it belongs to (an in-place write keeps the
// inode) and, for the user who finds it, the document's name.
constexpr std::string_view k_backup_prefix = ".ivrel-backup-";
constexpr std::size_t k_name_max = 255;

struct backup_name {
  pid_t pid;
  dev_t dev;
  ino_t ino;
};

template <class T>
bool take_number(std::string_view& s, T& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec != std::errc() || end == s.data() || end == s.data() + s.size() || *end != '-')
    return false;
  s.remove_prefix(static_cast<std::size_t>(end - s.data()) + 1);
  return true;
}

std::optional<backup_name> parse_backup_name(std::string_view name) {
  if (name.substr(0, k_backup_prefix.size()) != k_backup_prefix) return std::nullopt;
  name.remove_prefix(k_backup_prefix.size());
  backup_name b{};
  unsigned long serial = 0;
  if (!take_number(name, b.pid) || !take_number(name, serial) || !take_number(name, b.dev) ||
      !take_number(name, b.ino))
    return std::nullopt;
  return b;
}

std::string backup_file_name(std::string_view serial, const struct stat& doc,
                             std::string_view doc_name) {
  std::string name = std::string(k_backup_prefix) + std::string(serial) + "-" +
                     std::to_string(doc.st_dev) + "-" + std::to_string(doc.st_ino) + "-";
  std::size_t room = k_name_max > name.size() ? k_name_max - name.size() : 0;
  if (doc_name.size() > room) {
    // Cut between characters, not inside one.
    while (room > 0 && (static_cast<unsigned char>(doc_name[room]) & 0xC0) == 0x80) --room;
    doc_name = doc_name.substr(0, room);
  }
  return name + std::string(doc_name);
}

std::string state_backup_dir() {
  const auto& chosen = hooks().backup_dir;
  if (!chosen.empty()) return chosen;
  return join_path(g_get_user_state_dir(), "ivrel/backups");
}

bool same_content(int a, int b) {
  struct stat sa, sb;
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || sa.st_size != sb.st_size) return false;
  constexpr std::size_t k_chunk = std::size_t{1} << 20;
  std::unique_ptr<char[]> ba(new char[k_chunk]), bb(new char[k_chunk]);
  for (off_t at = 0; at < sa.st_size;) {
    ssize_t na = pread(a, ba.get(), k_chunk, at);
    ssize_t nb = pread(b, bb.get(), k_chunk, at);
    if (na <= 0 || na != nb || std::memcmp(ba.get(), bb.get(), static_cast<std::size_t>(na)) != 0)
      return false;
    at += na;
  }
  return true;
}

// Removes the backups of `doc` that ended processes left in `dir` while the
// document still holds exactly the backed-up text (the save ended before
// touching it). Any other backup may be the only whole copy and stays.
void remove_redundant_backups(const std::string& dir, int doc_fd, const struct stat& doc) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const pid_t self = getpid();
  const uid_t me = geteuid();
  while (const dirent* e = readdir(d)) {
    auto b = parse_backup_name(e->d_name);
    if (!b || b->dev != doc.st_dev || b->ino != doc.st_ino) continue;
    if (b->pid == self || process_alive(b->pid)) continue;
    int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    unique_fd backup(fd);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me) continue;
    if (same_content(fd, doc_fd)) unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

int make_dirs(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return 0;
  if (errno != ENOENT) return errno;
  auto parent = parent_path(dir);
  if (!parent || parent->empty()) return ENOENT;
  if (int err = make_dirs(*parent)) return err;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

struct backup {
  unique_fd fd;
  std::string path;
};

constexpr std::string_view k_no_backup = "cannot write in place without a backup: ";

// Copies the document's content to a backup, private to this user (mode
// 0600) from its creation, and complete on disk before it is given its
// backup name: beside the document, or in the user's state folder when the
// document's folder takes no new files.
result<backup> make_backup(int doc_fd, const struct stat& doc, const std::string& target,
                           const std::string (&dirs)[2]) {
  int refused = 0;
  for (const auto& dir : dirs) {
    if (&dir != &dirs[0]) {
      make_dirs(dir);
      remove_stale_temps(dir);
    }
    save_file file;
    int err = create_save_file(dir, file);
    if (err == EACCES || err == EPERM || err == EROFS || err == ENOENT) {
      if (refused == 0) refused = err;
      continue;
    }
    if (err == 0) {
      note_step(save_step::backup_made, file);
      err = copy_content(doc_fd, file.fd.get());
    }
    if (err == 0 && fsync(file.fd.get()) != 0) err = errno;
    if (err == 0) {
      note_step(save_step::backup_filled, file);
      err = name_save_file(dir, file, [&](std::string_view serial) {
        return backup_file_name(serial, doc, last_component(target));
      });
    }
    if (err != 0) {
      discard_save_file(file);
      return fail(std::string(k_no_backup) + os_error_text(err));
    }
    note_step(save_step::backup_named, file);
    sync_dir(dir);
    return backup{std::move(file.fd), std::move(file.path)};
  }
  return fail(std::string(k_no_backup) + os_error_text(refused));
}

constexpr int k_open_flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Opens the document for writing. A read-only document the user agreed to
// write is opened by its owner through a write bit given for the moment of
// opening; the descriptor keeps the access once the bit is gone again.
unique_fd open_for_writing(const std::string& target, bool write_read_only) {
  unique_fd fd(open(target.c_str(), k_open_flags));
  if (fd || errno != EACCES || !write_read_only) return fd;
  struct stat st;
  if (lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & S_IWUSR) != 0 || chmod(target.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
    errno = EACCES;
    return fd;
  }
  fd = unique_fd(open(target.c_str(), k_open_flags));
  int err = errno;
  if (fd)
    fchmod(fd.get(), st.st_mode & 07777);
  else
    chmod(target.c_str(), st.st_mode & 07777);
  errno = err;
  return fd;
}

}  // namespace

result<std::string> write_in_place(const std::string& target, std::string_view bytes,
                                   const save_options& options) {
  unique_fd doc = open_for_writing(target, options.write_read_only);
  if (!doc) return fail(os_error_text(errno));
  const int fd = doc.get();
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(os_error_text(errno));
  if (auto why = not_a_document(st.st_mode)) return fail(*why);
  if (options.expect && version_of(st) != *options.expect)
    return fail(std::string(k_changed_on_disk));

  auto parent = parent_path(target);
  const std::string dirs[2] = {parent ? *parent : std::string(), state_backup_dir()};
  for (const auto& dir : dirs) remove_redundant_backups(dir, fd, st);
  auto kept = make_backup(fd, st, target, dirs);
  if (!kept) return fail(kept.message());
  backup& b = kept.value();

  int err = write_all(fd, bytes, 0);
  if (err == 0 && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) err = errno;
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (err != 0) {
    // Put the old content back; the backup stays when even that fails.
    bool restored =
        copy_content(b.fd.get(), fd) == 0 && ftruncate(fd, st.st_size) == 0 && fsync(fd) == 0;
    if (!restored)
      return fail(os_error_text(err) + "; the previous text is kept in " + to_text(b.path));
    unlink(b.path.c_str());
    return fail(os_error_text(err));
  }
  // A write by anyone without the privilege clears the set-id bits.
  struct stat now;
  if (fstat(fd, &now) == 0 && (now.st_mode & 07777) != (st.st_mode & 07777))
    fchmod(fd, st.st_mode & 07777);
  unlink(b.path.c_str());
  if (fstat(fd, &now) != 0) return fail(os_error_text(errno));
  return version_of(now);
}

}  // namespace ivrel::detail
