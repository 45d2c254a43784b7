// Sorting dropped paths into documents and at most one folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/tree.h"

namespace ivrel {

// CamelCase as on the page: its JSON members are the wire format the page reads.
struct DocResult {
  std::string name;
  std::string path;      // as text
  std::string ref = {};  // the exact form; set only when it differs from `path`
};

// CamelCase as on the page: its JSON members are the wire format the page reads.
struct IngestResult {
  std::vector<DocResult> docs;
  std::optional<FolderResult> folder;
};

// `paths` are file-system bytes (exact forms already turned back into bytes).
IngestResult ingest_paths(const std::vector<std::string>& paths);

std::string to_json(const IngestResult& result);

}  // namespace ivrel
