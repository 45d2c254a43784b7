// The compact JSON of scanned folders, written without recursion so any depth
// of tree is safe.
#include <vector>

#include "commands/buffers.h"
#include "commands/json_string.h"
#include "commands/tree.h"

namespace ivrel {
namespace {

// Everything of a node up to its children (a directory) or whole (a file).
void append_head(std::string& out, const TreeNode& node) {
  out += "{\"name\":";
  append_json_string(out, node.name);
  out += ",\"path\":";
  append_json_string(out, node.path);
  if (node.is_dir) {
    out += R"(,"kind":"dir","children":)";
  } else {
    out += R"(,"kind":"file","ref":)";
    append_json_string(out, node.ref.empty() ? node.path : node.ref);
    out.push_back('}');
  }
}

// The list `top` as a JSON array, depth first with a stack of its own.
void append_list(std::string& out, const std::vector<TreeNode>& top) {
  struct level {
    const std::vector<TreeNode>* nodes;
    std::size_t next;
  };
  std::vector<level> stack{{&top, 0}};
  out.push_back('[');
  while (!stack.empty()) {
    level& at = stack.back();
    if (at.next == at.nodes->size()) {
      stack.pop_back();
      out.push_back(']');
      if (!stack.empty()) out.push_back('}');  // closes the directory holding the list
      continue;
    }
    const TreeNode& node = (*at.nodes)[at.next++];
    if (at.next > 1) out.push_back(',');
    append_head(out, node);
    if (node.is_dir) {
      out.push_back('[');
      stack.push_back({&node.children, 0});
    }
  }
}

// A generous guess at the JSON size, so the text is written without growing.
std::size_t json_size_guess(const std::vector<TreeNode>& top) {
  std::size_t n = 2;
  std::vector<const std::vector<TreeNode>*> lists{&top};
  while (!lists.empty()) {
    const auto* nodes = lists.back();
    lists.pop_back();
    for (const auto& node : *nodes) {
      n += 48 + node.name.size() + node.path.size();
      if (node.is_dir)
        lists.push_back(&node.children);
      else
        n += node.ref.empty() ? node.path.size() : node.ref.size();
    }
  }
  return n;
}

void append_cuts(std::string& out, const scan_cuts& cut) {
  out += ",\"cut\":[";
  bool first = true;
  auto add = [&](bool on, const char* reason) {
    if (!on) return;
    if (!first) out.push_back(',');
    first = false;
    out += reason;
  };
  add(cut.entries, "\"entries\"");
  add(cut.depth, "\"depth\"");
  add(cut.size, "\"size\"");
  add(cut.time, "\"time\"");
  out.push_back(']');
}

}  // namespace

void append_json(std::string& out, const TreeNode& node) {
  append_head(out, node);
  if (!node.is_dir) return;
  append_list(out, node.children);
  out.push_back('}');
}

void append_json(std::string& out, const std::vector<TreeNode>& list) { append_list(out, list); }

void append_json(std::string& out, const FolderResult& folder) {
  reserve_buffer(out, out.size() + 64 + folder.root.size() + folder.path.size() +
                          json_size_guess(folder.tree));
  out += "{\"root\":";
  append_json_string(out, folder.root);
  if (!folder.path.empty()) {
    out += ",\"path\":";
    append_json_string(out, folder.path);
  }
  out += ",\"tree\":";
  append_list(out, folder.tree);
  if (folder.cut.any()) append_cuts(out, folder.cut);
  out.push_back('}');
}

std::string to_json(const FolderResult& folder) {
  std::string out;
  append_json(out, folder);
  return out;
}

}  // namespace ivrel
