// Watching the open folder: GIO monitors on the folders the scan listed
// (the shallowest first, up to a bound), a rescan on a worker once changes
// settle, and "folder-changed" with only the listings that differ, so that
// the page's tree follows files and folders created, removed or renamed.
// Past the system's limit on watches, "folder-changed" says the folder is
// not followed, and it is scanned again every few seconds instead.
#include <algorithm>
#include <memory>

#include "commands/json_string.h"
#include "commands/path_ref.h"
#include "commands/tree_diff.h"
#include "commands/utf8.h"
#include "shell_private.h"
#include "watch_limit.h"

namespace ivrel::shell {
namespace {

// Changes come in bursts (a checkout, an editor's save); one rescan once they
// pause, and never later than k_max_wait_ms after the first.
constexpr gint64 k_settle_ms = 150;
constexpr gint64 k_max_wait_ms = 600;
// Inotify watches are a per-user resource shared with every other program.
constexpr std::size_t k_max_monitors = 4096;

// One rescan, run on a worker: the inputs copied, the outputs filled there.
struct scan_job {
  std::uint64_t generation;
  std::string root;
  std::shared_ptr<const std::vector<TreeNode>> before;  // null for the first scan
  std::vector<TreeNode> after;
  std::vector<std::string> dirs;
  std::vector<tree_change> changes;
  // The renames seen before the scan started, which it therefore shows.
  std::vector<std::pair<std::string, std::string>> renamed;
  gint64 took_ms = 0;
};

bool is_hidden(GFile* file) {
  if (!file) return false;
  char* name = g_file_get_basename(file);
  bool hidden = name && name[0] == '.';
  g_free(name);
  return hidden;
}

std::string text_path(GFile* file) {
  char* p = file ? g_file_get_path(file) : nullptr;
  std::string out = p ? to_text(std::string(p)) : std::string();
  g_free(p);
  return out;
}

void start_scan(shell_state& s);

void on_settled(gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  auto& w = s.folder;
  w.settle = 0;
  w.first_change = 0;
  if (w.scanning) {
    w.again = true;
    return;
  }
  start_scan(s);
}

// Another change: the rescan waits for a pause, within the longest wait.
void schedule(shell_state& s) {
  auto& w = s.folder;
  gint64 now = g_get_monotonic_time() / 1000;
  if (!w.first_change) w.first_change = now;
  // A large tree rescans no more often than its scan takes.
  gint64 delay = std::max(k_settle_ms, w.last_scan_ms);
  delay = std::min(delay, std::max<gint64>(0, w.first_change + k_max_wait_ms - now));
  if (w.settle) g_source_remove(w.settle);
  w.settle = g_timeout_add_once(static_cast<guint>(delay), on_settled, &s);
}

void on_dir_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                    gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  switch (event) {
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
      if (is_hidden(file) && (!other || is_hidden(other))) return;
      break;
    case G_FILE_MONITOR_EVENT_RENAMED:
      if (is_hidden(file) && is_hidden(other)) return;
      if (!is_hidden(file) && !is_hidden(other))
        s.folder.renamed.emplace_back(text_path(file), text_path(other));
      break;
    default:
      return;  // content and attribute changes leave the tree as it is
  }
  schedule(s);
}

// Monitors exactly the folders in `dirs` (shallowest first, within the
// bound). Answers whether any new monitor was asked for and whether one of
// them was refused outright.
struct monitors_made {
  bool added = false;
  bool refused = false;
};

monitors_made set_monitors(shell_state& s, std::vector<std::string> dirs) {
  monitors_made made;
  auto& w = s.folder;
  std::stable_sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') < std::count(b.begin(), b.end(), '/');
  });
  if (dirs.size() > k_max_monitors) dirs.resize(k_max_monitors);
  std::map<std::string, GFileMonitor*> kept;
  for (auto& dir : dirs) {
    auto it = w.monitors.find(dir);
    if (it != w.monitors.end()) {
      kept.emplace(dir, it->second);
      w.monitors.erase(it);
      continue;
    }
    GFile* file = g_file_new_for_path(dir.c_str());
    GFileMonitor* monitor =
        g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    made.added = true;
    // None at all when GIO found no inotify instance to make at its start.
    if (!monitor) {
      made.refused = true;
      continue;
    }
    g_signal_connect(monitor, "changed", G_CALLBACK(on_dir_changed), &s);
    kept.emplace(std::move(dir), monitor);
  }
  for (auto& [dir, monitor] : w.monitors) {
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
  }
  w.monitors = std::move(kept);
  return made;
}

// Past the system's limit on watches the folder is scanned again every few
// seconds, and no more often than ten times its scan takes.
constexpr gint64 k_poll_ms = 2000;

void arm_poll(shell_state& s) {
  auto& w = s.folder;
  if (w.poll) g_source_remove(w.poll);
  const gint64 delay = std::max(k_poll_ms, 10 * w.last_scan_ms);
  w.poll = g_timeout_add_once(
      static_cast<guint>(delay),
      +[](gpointer data) {
        auto& state = *static_cast<shell_state*>(data);
        state.folder.poll = 0;
        if (!state.folder.scanning && !state.folder.settle) start_scan(state);
      },
      &s);
}

// The monitors just made may not all report: the page says so, and the
// folder is polled from now on.
void start_polling(shell_state& s) {
  auto& w = s.folder;
  w.polling = true;
  std::string payload = "{\"changes\":[],\"renamed\":[],\"root\":";
  append_json_string(payload, w.root_ref);
  payload += ",\"unfollowed\":true}";
  emit_event(s, "folder-changed", payload);
}

void emit_changes(shell_state& s, const scan_job& job) {
  auto& w = s.folder;
  std::string payload;
  append_changes_json(payload, job.changes);
  payload += ",\"renamed\":[";
  for (std::size_t i = 0; i < job.renamed.size(); ++i) {
    if (i) payload.push_back(',');
    payload.push_back('[');
    append_json_string(payload, job.renamed[i].first);
    payload.push_back(',');
    append_json_string(payload, job.renamed[i].second);
    payload.push_back(']');
  }
  payload += "],\"root\":";
  append_json_string(payload, w.root_ref);
  payload.push_back('}');
  emit_event(s, "folder-changed", payload);
}

void run_scan(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<scan_job*>(data);
  gint64 start = g_get_monotonic_time();
  scan_cuts cuts;
  job->after = build_tree(job->root, cuts, {}, &job->dirs);
  if (job->before) job->changes = tree_diff(*job->before, job->after);
  job->took_ms = (g_get_monotonic_time() - start) / 1000;
  g_task_return_boolean(task, TRUE);
}

void on_scanned(GObject*, GAsyncResult* result, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  auto* job = static_cast<scan_job*>(g_task_get_task_data(G_TASK(result)));
  auto& w = s.folder;
  if (job->generation != w.generation) return;  // the watch was stopped or moved meanwhile
  w.scanning = false;
  w.last_scan_ms = job->took_ms;
  if (job->before && (!job->changes.empty() || !job->renamed.empty())) emit_changes(s, *job);
  w.tree = std::make_shared<const std::vector<TreeNode>>(std::move(job->after));
  auto made = set_monitors(s, std::move(job->dirs));
  if (!w.polling && (made.refused || (made.added && watch_limits().reached(w.root))))
    start_polling(s);
  if (w.again) {
    w.again = false;
    schedule(s);
  } else if (w.polling) {
    arm_poll(s);
  }
}

void start_scan(shell_state& s) {
  auto& w = s.folder;
  w.scanning = true;
  auto* job = new scan_job{w.generation, w.root, w.tree, {}, {}, {}, {}, 0};
  job->renamed.swap(w.renamed);
  GTask* task = g_task_new(nullptr, nullptr, on_scanned, &s);
  g_task_set_task_data(task, job, [](gpointer d) { delete static_cast<scan_job*>(d); });
  g_task_run_in_thread(task, run_scan);
  g_object_unref(task);
}

}  // namespace

bool folder_watch_start(shell_state& s, const std::string& ref, std::string& error) {
  folder_watch_stop(s);
  std::string root = path_of_ref(ref);
  GFile* file = g_file_new_for_path(root.c_str());
  GFileType type = g_file_query_file_type(file, G_FILE_QUERY_INFO_NONE, nullptr);
  g_object_unref(file);
  if (root.find('\0') != std::string::npos || type != G_FILE_TYPE_DIRECTORY) {
    error = "not a folder";
    return false;
  }
  auto& w = s.folder;
  w.root = std::move(root);
  w.root_ref = ref;
  // The first scan gives what the monitors watch and what later scans are
  // compared with.
  start_scan(s);
  return true;
}

void folder_watch_stop(shell_state& s) {
  auto& w = s.folder;
  ++w.generation;
  if (w.settle) g_source_remove(w.settle);
  w.settle = 0;
  if (w.poll) g_source_remove(w.poll);
  w.poll = 0;
  w.polling = false;
  w.first_change = 0;
  w.scanning = false;
  w.again = false;
  w.renamed.clear();
  w.tree.reset();
  set_monitors(s, {});
  w.root.clear();
  w.root_ref.clear();
}

}  // namespace ivrel::shell
