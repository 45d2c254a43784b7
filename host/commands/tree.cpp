// The document-name rule and the bounded folder scan into sorted TreeNodes.
#include "commands/tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "commands/json_string.h"
#include "commands/kernel_fs.h"
#include "commands/opened_folders.h"
#include "commands/path_ref.h"
#include "commands/paths.h"
#include "commands/utf8.h"
#include "text_extensions.h"

namespace ivrel {
namespace {

// The longest extension: a longer one is no document's, whatever its case.
constexpr std::size_t k_longest_extension = [] {
  std::size_t n = 0;
  for (const auto& e : k_text_extensions) n = std::max(n, e.name.size());
  return n;
}();

bool is_text_extension(std::string_view lower_ext) {
  return std::any_of(k_text_extensions.begin(), k_text_extensions.end(),
                     [&](const text_extension& e) { return e.name == lower_ext; });
}

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Full Unicode lower-casing of valid UTF-8 text (ASCII stays on a fast path).
std::string lower(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
  }
  char* l = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string out(l);
  g_free(l);
  return out;
}

struct dir_id {
  dev_t dev;
  ino_t ino;
  bool operator==(const dir_id&) const = default;
};

struct sorted_node {
  std::string key;  // the lower-cased name
  TreeNode node;
};

void sort_by_key(std::vector<sorted_node>& nodes) {
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const sorted_node& a, const sorted_node& b) { return a.key < b.key; });
}

// What one node adds to the answer's JSON (its children apart).
std::size_t json_weight(const TreeNode& node) {
  constexpr std::size_t k_members = 48;  // keys, kind, braces and a comma
  std::size_t n = k_members + json_string_size(node.name) + json_string_size(node.path);
  if (!node.is_dir) n += json_string_size(node.ref.empty() ? node.path : node.ref);
  return n;
}

// One scan, depth first with a stack of its own (no recursion per level, so
// no depth can overflow the thread's stack). The folders on the stack are
// the chain down from the scanned folder, so a link back to one of them is
// not followed again.
class scanner {
 public:
  scanner(const scan_limits& limits, scan_cuts& cuts, std::vector<std::string>* dirs)
      : limits_(limits),
        cuts_(cuts),
        dirs_(dirs),
        deadline_(std::chrono::steady_clock::now() + limits.time) {}

  ~scanner() {
    for (auto& f : stack_) closedir(f.dir);
  }
  scanner(const scanner&) = delete;
  scanner& operator=(const scanner&) = delete;

  // Scans the open directory `fd` (taken over) at `bytes`.
  std::vector<TreeNode> run(int fd, const std::string& bytes) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
      close(fd);
      return {};
    }
    std::string text = to_text(bytes);
    bool exact = text == bytes;
    if (!push(fd, st, text, exact ? std::string() : bytes, {}, {}, 0)) return {};
    while (!stack_.empty()) step();
    return std::move(result_);
  }

 private:
  struct frame {
    DIR* dir;
    dir_id id;
    std::string prefix;       // the folder's path as text, ending in "/" (unless empty)
    std::string byte_prefix;  // the same as bytes, when they are not valid UTF-8
    std::string name;         // the folder's name and sort key in the folder above
    std::string key;
    std::size_t weight;  // what its node adds to the answer
    std::vector<sorted_node> dirs = {}, files = {};
  };

  // Takes over `fd` as the folder at the top of the stack.
  bool push(int fd, const struct stat& st, const std::string& text, const std::string& bytes,
            std::string name, std::string key, std::size_t weight) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
      close(fd);
      return false;
    }
    if (dirs_) dirs_->push_back(bytes.empty() ? text : bytes);
    stack_.push_back({.dir = dir,
                      .id = {st.st_dev, st.st_ino},
                      .prefix = join_path(text, ""),
                      .byte_prefix = bytes.empty() ? std::string() : join_path(bytes, ""),
                      .name = std::move(name),
                      .key = std::move(key),
                      .weight = weight});
    return true;
  }

  // Lists one more entry of the folder on top, or finishes it.
  void step() {
    frame& top = stack_.back();
    const dirent* e = stopped_ ? nullptr : readdir(top.dir);
    if (!e) return finish();
    if (std::chrono::steady_clock::now() > deadline_) {
      cuts_.time = true;
      stopped_ = true;
      return;
    }
    if (limits_.stop && limits_.stop->load(std::memory_order_relaxed)) {
      stopped_ = true;
      return;
    }
    const char* name = e->d_name;
    if (name[0] == '.') return;  // hidden, and "." and ".."
    if (is_directory(dirfd(top.dir), e))
      enter(name);
    else if (is_text_name(name))
      add_file(name);
  }

  void enter(const char* name) {
    frame& top = stack_.back();
    int fd = openat(dirfd(top.dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    // Kernel file systems are only looked for where a folder leaves the
    // file system of the one above it.
    if (fstat(fd, &st) != 0 || on_chain({st.st_dev, st.st_ino}) ||
        (st.st_dev != top.id.dev && on_kernel_fs(fd, st))) {
      close(fd);
      return;
    }
    if (stack_.size() > limits_.depth) {
      cuts_.depth = true;
      close(fd);
      return;
    }
    std::string text = to_text(name);
    TreeNode probe{text, top.prefix + text, true, {}, {}};
    std::size_t weight = json_weight(probe);
    // The folder is counted while it is listed, so the limits hold whatever
    // it turns out to hold.
    if (!take(weight)) {
      close(fd);
      return;
    }
    std::string bytes;
    if (!top.byte_prefix.empty() || text != name)
      bytes = (top.byte_prefix.empty() ? top.prefix : top.byte_prefix) + name;
    std::string key = lower(text);
    if (!push(fd, st, probe.path, bytes, std::move(text), std::move(key), weight))
      give_back(weight);
  }

  void add_file(const char* name) {
    frame& top = stack_.back();
    std::string text = to_text(name);
    TreeNode node{text, top.prefix + text, false, {}, {}};
    if (!top.byte_prefix.empty() || text != name)
      node.ref = path_ref((top.byte_prefix.empty() ? top.prefix : top.byte_prefix) + name);
    if (!take(json_weight(node))) return;
    std::string key = lower(text);
    top.files.push_back({std::move(key), std::move(node)});
  }

  // Closes the folder on top and hands its sorted list to the folder above.
  void finish() {
    frame top = std::move(stack_.back());
    stack_.pop_back();
    closedir(top.dir);
    sort_by_key(top.dirs);
    sort_by_key(top.files);
    std::vector<TreeNode> list;
    list.reserve(top.dirs.size() + top.files.size());
    for (auto& d : top.dirs) list.push_back(std::move(d.node));
    for (auto& f : top.files) list.push_back(std::move(f.node));
    if (stack_.empty()) {
      result_ = std::move(list);
      return;
    }
    // Folders without documents do not appear.
    if (list.empty()) return give_back(top.weight);
    std::string path = top.prefix;
    path.pop_back();  // the "/" that join_path added
    stack_.back().dirs.push_back(
        {std::move(top.key),
         TreeNode{std::move(top.name), std::move(path), true, std::move(list), {}}});
  }

  // Counts one more node of `weight`, or stops the scan at a limit.
  bool take(std::size_t weight) {
    if (stopped_) return false;
    if (entries_ + 1 > limits_.entries) {
      cuts_.entries = true;
      stopped_ = true;
    } else if (json_ + weight > limits_.json_bytes) {
      cuts_.size = true;
      stopped_ = true;
    } else {
      ++entries_;
      json_ += weight;
    }
    return !stopped_;
  }

  void give_back(std::size_t weight) {
    --entries_;
    json_ -= weight;
  }

  bool on_chain(const dir_id& id) const {
    return std::any_of(stack_.begin(), stack_.end(), [&](const frame& f) { return f.id == id; });
  }

  // Links are followed; an entry whose status cannot be read is not a folder.
  static bool is_directory(int dir_fd, const dirent* e) {
    switch (e->d_type) {
      case DT_DIR:
        return true;
      case DT_LNK:
      case DT_UNKNOWN: {
        struct stat st;
        return fstatat(dir_fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
      }
      default:
        return false;
    }
  }

  const scan_limits& limits_;
  scan_cuts& cuts_;
  std::vector<std::string>* dirs_;
  std::chrono::steady_clock::time_point deadline_;
  std::vector<frame> stack_;
  std::vector<TreeNode> result_;
  std::size_t entries_ = 0;
  std::size_t json_ = 0;
  bool stopped_ = false;
};

}  // namespace

bool is_text_name(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return true;
  std::string_view ext = name.substr(dot + 1);
  if (is_ascii(ext)) {
    if (ext.empty() || ext.size() > k_longest_extension) return false;
    char buf[k_longest_extension];
    for (std::size_t i = 0; i < ext.size(); ++i) buf[i] = ascii_lower(ext[i]);
    return is_text_extension(std::string_view(buf, ext.size()));
  }
  // Some letters outside ASCII lower-case into it (KELVIN SIGN is "k"). Bytes
  // that are not UTF-8 would read as U+FFFD, which no extension holds.
  if (!is_valid_utf8(ext)) return false;
  return is_text_extension(lower(ext));
}

std::vector<TreeNode> build_tree(const std::string& folder, scan_cuts& cuts,
                                 const scan_limits& limits, std::vector<std::string>* dirs) {
  if (folder.find('\0') != std::string::npos) return {};
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  return scanner(limits, cuts, dirs).run(fd, folder);
}

std::vector<TreeNode> build_tree(const std::string& folder) {
  scan_cuts cuts;
  return build_tree(folder, cuts);
}

FolderResult make_folder_result(const std::string& folder, const scan_limits& limits) {
  // Every folder the page receives scanned is one it may search.
  note_opened_folder(folder);
  FolderResult out{to_text(last_component(folder)), {}, {}, path_ref(folder)};
  out.tree = build_tree(folder, out.cut, limits);
  return out;
}

}  // namespace ivrel
