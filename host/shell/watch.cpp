// Watching the open document: after each burst of changes to it the page
// hears "doc-changed" with the version now (or none); past the system's
// limit on watches, "doc-changed" says it is not followed, and a look every
// few seconds stands in for the watch. The page weighs every
// report against the version it holds, so the app's own saves and repeated
// reports of one version change nothing there; the shell does not filter.
#include "commands/documents.h"
#include "commands/json_string.h"
#include "commands/path_ref.h"
#include "commands/paths.h"
#include "shell_private.h"
#include "watch_limit.h"

namespace ivrel::shell {
namespace {

// Editors write in bursts (truncate, write, close, rename); one look after
// the burst settles is enough.
constexpr guint k_settle_ms = 120;

// The document renamed in its folder to `to`: the page follows it to its new
// name, edits and all, and watches it there.
void report_rename(shell_state& s, const std::string& to, const std::string& version) {
  std::string payload = "{\"path\":";
  append_json_string(payload, path_ref(s.watch.path));
  payload += ",\"kind\":\"renamed\",\"version\":";
  append_json_string(payload, version);
  payload += ",\"to\":";
  append_json_string(payload, path_ref(to));
  payload += "}";
  watch_stop(s);  // the page watches the new name
  emit_event(s, "doc-changed", payload);
}

// The version of the watched document now; none when it is missing or
// cannot be looked at.
std::optional<std::string> version_now(const std::string& path) {
  auto v = doc_version(path);
  return v ? v.value() : std::nullopt;
}

void report(shell_state& s) {
  auto& w = s.watch;
  w.settle = 0;
  std::string moved;
  moved.swap(w.moved_to);
  std::optional<std::string> now = version_now(w.path);
  w.polled = now;
  // Renamed away and nothing in its place: a rename, not a save that swapped
  // files (the app's own saves and many editors move the old file aside).
  if (!now && !moved.empty()) {
    auto at = doc_version(moved);
    if (at && at.value()) return report_rename(s, moved, *at.value());
  }
  std::string payload = "{\"path\":";
  // The form the page watched it by.
  append_json_string(payload, path_ref(w.path));
  payload += now ? ",\"kind\":\"changed\",\"version\":" : ",\"kind\":\"removed\",\"version\":null";
  if (now) append_json_string(payload, *now);
  payload += "}";
  emit_event(s, "doc-changed", payload);
}

void on_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  if (event == G_FILE_MONITOR_EVENT_RENAMED && other && !s.watch.real.empty()) {
    char* from = g_file_get_path(file);
    char* to = g_file_get_path(other);
    if (from && to && s.watch.real == from) s.watch.moved_to = to;
    if (to && s.watch.real == to) s.watch.moved_to.clear();  // something took its place
    g_free(from);
    g_free(to);
  }
  if (s.watch.settle) g_source_remove(s.watch.settle);
  s.watch.settle = g_timeout_add_once(
      k_settle_ms, +[](gpointer d) { report(*static_cast<shell_state*>(d)); }, &s);
}

// Past the system's limit on watches: a look every few seconds, and a
// report when the version differs from the last one found.
constexpr guint k_poll_ms = 2000;

void start_polling(shell_state& s) {
  auto& w = s.watch;
  w.poll = g_timeout_add(
      k_poll_ms,
      +[](gpointer d) -> gboolean {
        auto& state = *static_cast<shell_state*>(d);
        if (!state.watch.settle && version_now(state.watch.path) != state.watch.polled)
          report(state);
        return G_SOURCE_CONTINUE;
      },
      &s);
  std::string payload = "{\"path\":";
  append_json_string(payload, path_ref(w.path));
  payload += ",\"kind\":\"unfollowed\",\"version\":null}";
  emit_event(s, "doc-changed", payload);
}

std::string parent_of(const std::string& path) {
  gchar* dir = g_path_get_dirname(path.c_str());
  std::string out(dir);
  g_free(dir);
  return out;
}

}  // namespace

result<std::optional<std::string>> watch_start(shell_state& s, const std::string& path) {
  watch_stop(s);
  // The real document behind any links, so that writes through another name
  // are seen too.
  auto resolved = real_path(path);
  std::string real = resolved ? resolved.value() : path;
  GFile* file = g_file_new_for_path(real.c_str());
  GError* err = nullptr;
  GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &err);
  g_object_unref(file);
  // GIO watches a file through its folder.
  const bool limited = watch_limits().reached(parent_of(real));
  if (!monitor && !limited) {
    std::string error = err ? err->message : "cannot watch the document";
    if (err) g_error_free(err);
    return fail(error);
  }
  if (err) g_error_free(err);
  if (monitor) {
    g_file_monitor_set_rate_limit(monitor, 100);
    g_signal_connect(monitor, "changed", G_CALLBACK(on_changed), &s);
  }
  s.watch.monitor = monitor;
  s.watch.path = path;
  // A rename is followed only where the document is not reached through a link.
  s.watch.real = real == path ? real : std::string();
  // Looked at once the monitor is in place, so any later change is reported;
  // a look that fails counts as missing, as in the reports.
  s.watch.polled = version_now(path);
  if (limited) start_polling(s);
  return s.watch.polled;
}

void watch_stop(shell_state& s) {
  auto& w = s.watch;
  if (w.settle) g_source_remove(w.settle);
  w.settle = 0;
  if (w.poll) g_source_remove(w.poll);
  w.poll = 0;
  w.polled.reset();
  if (w.monitor) {
    g_file_monitor_cancel(w.monitor);
    g_object_unref(w.monitor);
  }
  w.monitor = nullptr;
  w.path.clear();
  w.real.clear();
  w.moved_to.clear();
}

}  // namespace ivrel::shell
