// The difference between two scans of one folder, as the few listings that
// changed, so that a watched tree is updated without sending it whole.
#pragma once

#include <string>
#include <vector>

#include "commands/tree.h"

namespace ivrel {

// One folder whose list of entries changed: its `path` ("" for the scanned
// folder itself) and its new entries, whole. Borrows from the newer tree.
struct tree_change {
  std::string path;
  const std::vector<TreeNode>* children;
};

// The folders of `after` whose entries differ from those in `before`, each
// only where no folder above it changed already; empty when the trees are
// the same. Folders are matched by path and compared entry by entry (name,
// path, kind and ref).
std::vector<tree_change> tree_diff(const std::vector<TreeNode>& before,
                                   const std::vector<TreeNode>& after);

// {"changes":[{"path":…,"children":[…]},…]} as compact JSON, without the
// closing brace, so that the caller can add members.
void append_changes_json(std::string& out, const std::vector<tree_change>& changes);

}  // namespace ivrel
