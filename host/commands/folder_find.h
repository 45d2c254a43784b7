// Find in Folder: every document a folder's tree lists, read as read_doc
// reads it and searched on all cores, the results sent in tree order and in
// batches as they are found.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/find_pattern.h"
#include "commands/tree.h"
#include "result.h"

namespace ivrel {

// A document's unsaved text, searched instead of its file.
struct doc_edit {
  std::string path;  // file-system bytes
  std::string text;
};

struct folder_find_limits {
  // Lines sent with their text, in all; past them only counts.
  std::size_t shown_lines = 1000;
  // Lines held by results that wait for the ones before them (a document
  // that kept too few for its place is searched again when its turn comes).
  std::size_t held_lines = 16'000;
  // Lines in one batch, so that the page takes each in a short step.
  std::size_t batch_lines = 100;
  // Documents that could not be searched, named one by one; the rest are counted.
  std::size_t listed_failures = 100;
  // Bytes of documents held at once (one document larger than this is read alone).
  std::size_t memory = std::size_t{48} << 20;
  // Threads that read and search; 0 for one per core.
  unsigned threads = 0;
  // The least time between two batches after the first.
  std::chrono::milliseconds batch_every{40};
  // The walk: the tree's own limits.
  scan_limits scan = {};
  // For tests: called on a worker thread before each document is read from disk.
  std::function<void(const std::string& path)> before_read = {};
};

// Searches the documents that `folder`'s tree lists (build_tree, with its
// name rule, limits and skipped kernel file systems) for `query`, reading
// each with read_doc's refusals; a document in `edits` is searched in its
// unsaved text instead. Sends batches to `send` as JSON objects, in tree
// order, and answers the totals as JSON (see folder_find.cpp). Once `stop`
// turns true it stops reading and answers what it had, marked stopped.
// `search` is echoed in every batch and the answer. Blocks its thread; runs
// its own workers.
result<std::string> find_in_folder(const std::string& folder, const find_query& query,
                                   const std::vector<doc_edit>& edits, std::uint64_t search,
                                   const std::atomic<bool>& stop,
                                   const std::function<void(std::string batch)>& send,
                                   const folder_find_limits& limits = {});

// The searches of one command table, by the page's id for each: a new one
// stops those before it. Any thread.
class folder_searches {
 public:
  using flag = std::shared_ptr<std::atomic<bool>>;
  // The stop flag of a new search `id`; every running search is stopped.
  flag begin(std::uint64_t id);
  // The search with `stop` has ended.
  void end(const flag& stop);
  // Stops the running search `id`, if there is one.
  void stop(std::uint64_t id);

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::uint64_t, flag>> running_;
};

}  // namespace ivrel
