// Sorting dropped paths into documents and at most one folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/tree.h"

namespace ivrel {

struct DocResult {
  std::string name;
  std::string path;
};

struct IngestResult {
  std::vector<DocResult> docs;
  std::optional<FolderResult> folder;
};

IngestResult ingest_paths(const std::vector<std::string>& paths);

std::string to_json(const IngestResult& result);

}  // namespace ivrel
