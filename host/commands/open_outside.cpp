// The checks before a local file goes to the desktop's default application.
#include "commands/open_outside.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "commands/paths.h"

namespace ivrel {
namespace {

// Content GIO knows to be a program in its own right, where it does not say
// so through g_content_type_can_be_executable.
constexpr const char* k_program_types[] = {
    "application/x-executable",  "application/x-ms-dos-executable", "application/x-msdownload",
    "application/x-msi",         "application/x-java-archive",      "application/vnd.appimage",
    "application/x-sharedlib",   "application/x-desktop",           "application/vnd.flatpak.ref",
    "application/x-ms-shortcut",
};

bool ends_with_nocase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && g_ascii_strncasecmp(s.data() + s.size() - suffix.size(),
                                                          suffix.data(), suffix.size()) == 0;
}

// The first bytes of the file, for guessing its type; empty when unreadable.
std::string head_of(const std::string& path) {
  std::string head(4096, '\0');
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  ssize_t got;
  do got = read(fd, head.data(), head.size());
  while (got < 0 && errno == EINTR);
  close(fd);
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

}  // namespace

result<std::string> outside_uri(const std::string& path) {
  if (path.find('\0') != std::string::npos) return fail(std::string(k_nul_in_path));
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return fail(os_error_text(errno));
  if (!S_ISDIR(st.st_mode)) {
    if (!S_ISREG(st.st_mode)) return fail(std::string(k_refused_special));
    if (st.st_mode & 0111) return fail(std::string(k_refused_program));
    std::string_view name = last_component(path);
    if (ends_with_nocase(name, ".desktop")) return fail(std::string(k_refused_launcher));
    std::string head = head_of(path);
    std::string name_text(name);
    gchar* type = g_content_type_guess(
        name_text.c_str(), reinterpret_cast<const guchar*>(head.data()), head.size(), nullptr);
    bool launcher = g_content_type_is_a(type, "application/x-desktop") || reads_as_launcher(head);
    bool image = g_str_has_prefix(type, "image/");
    bool program = !image && g_content_type_can_be_executable(type);
    for (const char* p : k_program_types) program = program || g_content_type_is_a(type, p);
    g_free(type);
    if (launcher) return fail(std::string(k_refused_launcher));
    if (program) return fail(std::string(k_refused_program));
  }
  GError* err = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &err);
  if (!uri) {
    std::string text = err ? err->message : "not an absolute path";
    if (err) g_error_free(err);
    return fail(text);
  }
  std::string out(uri);
  g_free(uri);
  return out;
}

}  // namespace ivrel
