// Which files are documents, and the sorted tree of a folder's documents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ivrel {

struct TreeNode {
  std::string name;
  std::string path;
  bool is_dir = false;
  std::vector<TreeNode> children;  // directories only; never empty
  // A file's `ref` is its `path`.
};

struct FolderResult {
  std::string root;
  std::vector<TreeNode> tree;
};

bool is_text_name(std::string_view name);

// The folder's documents and document-holding subfolders, sorted; empty when
// the folder cannot be listed.
std::vector<TreeNode> build_tree(const std::string& folder);

FolderResult make_folder_result(const std::string& folder);

// Compact JSON, members in their fixed order.
void append_json(std::string& out, const TreeNode& node);
void append_json(std::string& out, const FolderResult& folder);
std::string to_json(const FolderResult& folder);

}  // namespace ivrel
