// The checks before a local file goes to the desktop's default application.
#include "commands/open_outside.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "commands/paths.h"
#include "commands/save_private.h"

namespace ivrel {
namespace {

// Content GIO knows to be a program in its own right, or a package or bundle
// that installs one, where it does not say so through
// g_content_type_can_be_executable.
constexpr const char* k_program_types[] = {
    "application/x-executable",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-java-archive",
    "application/vnd.appimage",
    "application/x-sharedlib",
    "application/x-desktop",
    "application/vnd.flatpak",
    "application/vnd.flatpak.ref",
    "application/vnd.flatpak.repo",
    "application/vnd.snap",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/x-xpinstall",
    "application/x-cd-image",
    "application/x-ms-shortcut",
};

// The same by name, for files GIO would guess otherwise from their content.
constexpr std::string_view k_program_suffixes[] = {
    ".appimage", ".flatpak", ".flatpakref", ".flatpakrepo", ".snap", ".deb", ".rpm", ".xpi", ".iso",
};

constexpr std::string_view k_script_suffixes[] = {".svg", ".svgz"};

bool ends_with_nocase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && g_ascii_strncasecmp(s.data() + s.size() - suffix.size(),
                                                          suffix.data(), suffix.size()) == 0;
}

template <std::size_t N>
bool ends_with_any(std::string_view name, const std::string_view (&suffixes)[N]) {
  for (auto suffix : suffixes)
    if (ends_with_nocase(name, suffix)) return true;
  return false;
}

// The first bytes of the open file, for guessing its type; empty when unreadable.
std::string head_of(int fd) {
  std::string head(4096, '\0');
  ssize_t got;
  do got = pread(fd, head.data(), head.size(), 0);
  while (got < 0 && errno == EINTR);
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return head;
}

// A desktop entry by content, whatever its name: its first group header
// after blank and comment lines. GIO's guess alone calls one without the
// .desktop name plain text.
bool reads_as_launcher(std::string_view head) {
  std::size_t at = 0;
  while (at < head.size()) {
    std::size_t end = head.find('\n', at);
    std::string_view line = head.substr(at, end == std::string_view::npos ? end : end - at);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty() && line.front() != '#' && line != "\r")
      return line.starts_with("[Desktop Entry]");
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return false;
}

// Opens `path` with `flags` without following a link anywhere in it.
// Answers -1 with errno (ELOOP for a link on the way) on failure.
int open_without_links(const std::string& path, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  // A kernel without openat2: a link as the last step is still refused.
  return open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
}

// The file `at` (opened with O_PATH) opened again for reading: through its
// /proc name, so that it is the same file, else by `path` if that still is.
int open_to_read(int at, const std::string& path, const struct stat& st) {
  constexpr int k_read = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(("/proc/self/fd/" + std::to_string(at)).c_str(), k_read);
  if (fd >= 0) return fd;
  fd = open_without_links(path, k_read);
  struct stat now;
  if (fd >= 0 && (fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Why the regular file open as `fd`, named `name`, is not handed over; empty
// when it may be.
std::string_view refusal_of(int fd, const struct stat& st, std::string_view name) {
  if (st.st_mode & 0111) return k_refused_program;
  if (ends_with_nocase(name, ".desktop")) return k_refused_launcher;
  std::string head = head_of(fd);
  std::string name_text(name);
  gchar* type = g_content_type_guess(
      name_text.c_str(), reinterpret_cast<const guchar*>(head.data()), head.size(), nullptr);
  bool launcher = g_content_type_is_a(type, "application/x-desktop") || reads_as_launcher(head);
  bool script = ends_with_any(name, k_script_suffixes) ||
                g_content_type_is_a(type, "image/svg+xml") ||
                g_content_type_is_a(type, "image/svg+xml-compressed");
  bool image = g_str_has_prefix(type, "image/");
  bool program =
      ends_with_any(name, k_program_suffixes) || (!image && g_content_type_can_be_executable(type));
  for (const char* p : k_program_types) program = program || g_content_type_is_a(type, p);
  g_free(type);
  if (launcher) return k_refused_launcher;
  if (script) return k_refused_script;
  if (program) return k_refused_program;
  return {};
}

}  // namespace

result<outside_file> check_outside(const std::string& path) {
  if (path.find('\0') != std::string::npos) return fail(std::string(k_nul_in_path));
  auto real = real_path(path);
  if (!real) return fail(real.message());
  outside_file file;
  file.path = std::move(real.value());
  // Pinned without opening it for reading (opening a device or a pipe can
  // itself wait or act), then looked at through that descriptor only.
  detail::unique_fd at(open_without_links(file.path, O_PATH));
  struct stat st;
  if (!at) return fail(errno == ELOOP ? std::string(k_refused_changed) : os_error_text(errno));
  if (fstat(at.get(), &st) != 0) return fail(os_error_text(errno));
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return fail(std::string(k_refused_special));
  if (S_ISREG(st.st_mode)) {
    detail::unique_fd fd(open_to_read(at.get(), file.path, st));
    if (!fd) return fail(std::string(k_refused_changed));
    auto why = refusal_of(fd.get(), st, last_component(file.path));
    if (!why.empty()) return fail(std::string(why));
  }
  file.dev = st.st_dev;
  file.ino = st.st_ino;
  GError* err = nullptr;
  gchar* uri = g_filename_to_uri(file.path.c_str(), nullptr, &err);
  if (!uri) {
    std::string text = err ? err->message : "not an absolute path";
    if (err) g_error_free(err);
    return fail(text);
  }
  file.uri = uri;
  g_free(uri);
  return file;
}

result<std::string> recheck_outside(const outside_file& file) {
  detail::unique_fd at(open_without_links(file.path, O_PATH));
  struct stat st;
  if (!at || fstat(at.get(), &st) != 0 || st.st_dev != file.dev || st.st_ino != file.ino)
    return fail(std::string(k_refused_changed));
  return file.uri;
}

}  // namespace ivrel
