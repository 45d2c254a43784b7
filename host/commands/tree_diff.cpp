// The changed listings between two scans of a folder, found without
// recursion per level.
#include "commands/tree_diff.h"

#include "commands/json_string.h"

namespace ivrel {
namespace {

bool same_entry(const TreeNode& a, const TreeNode& b) {
  return a.is_dir == b.is_dir && a.name == b.name && a.path == b.path && a.ref == b.ref;
}

bool same_listing(const std::vector<TreeNode>& a, const std::vector<TreeNode>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same_entry(a[i], b[i])) return false;
  return true;
}

}  // namespace

std::vector<tree_change> tree_diff(const std::vector<TreeNode>& before,
                                   const std::vector<TreeNode>& after) {
  struct pair {
    const std::string* path;
    const std::vector<TreeNode>* old_list;
    const std::vector<TreeNode>* new_list;
  };
  static const std::string k_top;
  std::vector<tree_change> out;
  std::vector<pair> stack{{&k_top, &before, &after}};
  while (!stack.empty()) {
    pair at = stack.back();
    stack.pop_back();
    if (!same_listing(*at.old_list, *at.new_list)) {
      out.push_back({*at.path, at.new_list});
      continue;
    }
    // The same entries: look inside each folder, last first so the changes
    // come out in the tree's order.
    for (std::size_t i = at.new_list->size(); i-- > 0;) {
      const TreeNode& node = (*at.new_list)[i];
      if (node.is_dir) stack.push_back({&node.path, &(*at.old_list)[i].children, &node.children});
    }
  }
  return out;
}

void append_changes_json(std::string& out, const std::vector<tree_change>& changes) {
  out += "{\"changes\":[";
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (i) out.push_back(',');
    out += "{\"path\":";
    append_json_string(out, changes[i].path);
    out += ",\"children\":";
    append_json(out, *changes[i].children);
    out.push_back('}');
  }
  out.push_back(']');
}

}  // namespace ivrel
