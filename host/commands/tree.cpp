// The document-name rule and the folder scan into sorted TreeNodes, with
// their compact JSON.
#include "commands/tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "commands/buffers.h"
#include "commands/text.h"

namespace ivrel {
namespace {

constexpr std::array<std::string_view, 5> k_text_extensions = {"md", "txt", "text", "mdown",
                                                               "markdown"};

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

// One scan: the folders on the way down from the scanned folder, so a link
// back to one of them is not followed again.
class scanner {
 public:
  // Scans the open directory `fd` (taken over) whose path as text is `path`.
  std::vector<TreeNode> scan(int fd, const std::string& path) {
    struct stat st;
    if (fstat(fd, &st) != 0 ||
        std::find(chain_.begin(), chain_.end(), dir_id{st.st_dev, st.st_ino}) != chain_.end()) {
      close(fd);
      return {};
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
      close(fd);
      return {};
    }
    chain_.push_back({st.st_dev, st.st_ino});
    std::vector<sorted_node> dirs, files;
    const std::string prefix = join_path(path, "");
    while (const dirent* e = readdir(dir)) {
      const char* name = e->d_name;
      if (name[0] == '.') continue;  // hidden, and "." and ".."
      if (is_directory(dirfd(dir), e)) {
        int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (sub < 0) continue;
        std::string text = to_text(name);
        std::string sub_path = prefix + text;
        auto children = scan(sub, sub_path);
        if (children.empty()) continue;
        std::string key = lower(text);
        dirs.push_back({std::move(key),
                        TreeNode{std::move(text), std::move(sub_path), true, std::move(children)}});
      } else if (is_text_name(name)) {
        std::string text = to_text(name);
        std::string key = lower(text);
        std::string file_path = prefix + text;
        files.push_back(
            {std::move(key), TreeNode{std::move(text), std::move(file_path), false, {}}});
      }
    }
    closedir(dir);
    chain_.pop_back();

    sort_by_key(dirs);
    sort_by_key(files);
    std::vector<TreeNode> out;
    out.reserve(dirs.size() + files.size());
    for (auto& d : dirs) out.push_back(std::move(d.node));
    for (auto& f : files) out.push_back(std::move(f.node));
    return out;
  }

 private:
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

  std::vector<dir_id> chain_;
};

// A generous guess at the JSON size, so the text is written without growing.
std::size_t json_size_guess(const std::vector<TreeNode>& nodes) {
  std::size_t n = 2;
  for (const auto& node : nodes) {
    n += 48 + node.name.size() + node.path.size();
    if (node.is_dir)
      n += json_size_guess(node.children);
    else
      n += node.path.size();
  }
  return n;
}

void append_json(std::string& out, const std::vector<TreeNode>& nodes) {
  out.push_back('[');
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i) out.push_back(',');
    append_json(out, nodes[i]);
  }
  out.push_back(']');
}

}  // namespace

bool is_text_name(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return true;
  std::string_view ext = name.substr(dot + 1);
  if (is_ascii(ext)) {
    if (ext.empty() || ext.size() > 8) return false;
    char buf[8];
    for (std::size_t i = 0; i < ext.size(); ++i) buf[i] = ascii_lower(ext[i]);
    std::string_view low(buf, ext.size());
    return std::find(k_text_extensions.begin(), k_text_extensions.end(), low) !=
           k_text_extensions.end();
  }
  // Some letters outside ASCII lower-case into it (KELVIN SIGN is "k"). Bytes
  // that are not UTF-8 would read as U+FFFD, which no extension holds.
  if (!is_valid_utf8(ext)) return false;
  std::string low = lower(ext);
  return std::find(k_text_extensions.begin(), k_text_extensions.end(), low) !=
         k_text_extensions.end();
}

std::vector<TreeNode> build_tree(const std::string& folder) {
  if (folder.find('\0') != std::string::npos) return {};
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  return scanner().scan(fd, to_text(folder));
}

FolderResult make_folder_result(const std::string& folder) {
  return FolderResult{to_text(last_component(folder)), build_tree(folder)};
}

void append_json(std::string& out, const TreeNode& node) {
  out += "{\"name\":";
  append_json_string(out, node.name);
  out += ",\"path\":";
  append_json_string(out, node.path);
  if (node.is_dir) {
    out += ",\"kind\":\"dir\",\"children\":";
    append_json(out, node.children);
  } else {
    out += ",\"kind\":\"file\",\"ref\":";
    append_json_string(out, node.path);
  }
  out.push_back('}');
}

void append_json(std::string& out, const FolderResult& folder) {
  reserve_buffer(out, out.size() + 24 + folder.root.size() + json_size_guess(folder.tree));
  out += "{\"root\":";
  append_json_string(out, folder.root);
  out += ",\"tree\":";
  append_json(out, folder.tree);
  out.push_back('}');
}

std::string to_json(const FolderResult& folder) {
  std::string out;
  append_json(out, folder);
  return out;
}

}  // namespace ivrel
