// Which files are documents, and the sorted tree of a folder's documents.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ivrel {

// CamelCase as on the page: its JSON members are the wire format the page reads.
struct TreeNode {
  std::string name;
  std::string path;
  bool is_dir = false;
  std::vector<TreeNode> children;  // directories only; never empty
  // A file's `ref` is its `path`, or this exact form (path_ref.h) when the
  // path's bytes are not UTF-8; empty otherwise.
  std::string ref = {};
};

// How far one scan may go. The defaults keep every real project whole and
// bound the answer: at most 200,000 entries, folders 128 levels below the
// scanned one, 64 MiB of JSON and about 4 seconds.
struct scan_limits {
  std::size_t entries = 200'000;
  std::size_t depth = 128;
  std::size_t json_bytes = std::size_t{64} << 20;
  std::chrono::milliseconds time{4000};
  // When set, the scan ends (with what it has) once this turns true.
  const std::atomic<bool>* stop = nullptr;
};

// Why a scan shows only part of the folder; all false for a whole one.
struct scan_cuts {
  bool entries = false;  // the entry limit was reached
  bool depth = false;    // deeper folders were not listed
  bool size = false;     // the JSON limit was reached
  bool time = false;     // the time ran out
  bool any() const { return entries || depth || size || time; }
};

// CamelCase as on the page: its JSON members are the wire format the page reads.
struct FolderResult {
  std::string root;
  std::vector<TreeNode> tree;
  scan_cuts cut = {};
  // The scanned folder's exact form (path_ref.h), so that it can be named
  // again (to watch it); left out of the JSON when empty.
  std::string path = {};
};

bool is_text_name(std::string_view name);

// The folder's documents and document-holding subfolders, sorted; empty when
// the folder cannot be listed. Within `limits`; `cuts` says what was left out.
// Kernel pseudo file systems reached from the folder (/proc, /sys, /dev and
// their like, through links or mounts) are not entered.
// `dirs`, when given, receives the path (as bytes) of every folder the scan
// listed, the scanned one first, documents or not.
std::vector<TreeNode> build_tree(const std::string& folder, scan_cuts& cuts,
                                 const scan_limits& limits = {},
                                 std::vector<std::string>* dirs = nullptr);
std::vector<TreeNode> build_tree(const std::string& folder);

// `folder` scanned, and noted as opened (opened_folders.h): every folder the
// page receives comes from here.
FolderResult make_folder_result(const std::string& folder, const scan_limits& limits = {});

// Compact JSON, members in their fixed order; a cut folder adds "cut", the
// list of its reasons ("entries", "depth", "size", "time").
void append_json(std::string& out, const TreeNode& node);
void append_json(std::string& out, const std::vector<TreeNode>& list);
void append_json(std::string& out, const FolderResult& folder);
std::string to_json(const FolderResult& folder);

}  // namespace ivrel
