// ingest_paths: dropped paths sorted into documents and at most one folder.
#include "commands/ingest.h"

#include <sys/stat.h>

#include "commands/json_string.h"
#include "commands/path_ref.h"
#include "commands/paths.h"
#include "commands/utf8.h"

namespace ivrel {
namespace {

// Links are followed; a path whose status cannot be read is not a folder.
bool is_directory(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

IngestResult ingest_paths(const std::vector<std::string>& paths) {
  IngestResult out;
  // The last folder in the list wins, so only that one is scanned.
  const std::string* folder = nullptr;
  for (const auto& path : paths) {
    if (is_directory(path)) {
      folder = &path;
      continue;
    }
    std::string name = to_text(last_component(path));
    if (!is_text_name(name)) continue;
    std::string text = to_text(path);
    std::string ref = text == path ? std::string() : path_ref(path);
    out.docs.push_back({std::move(name), std::move(text), std::move(ref)});
  }
  if (folder) out.folder = make_folder_result(*folder);
  return out;
}

std::string to_json(const IngestResult& result) {
  std::string out = "{\"docs\":[";
  for (std::size_t i = 0; i < result.docs.size(); ++i) {
    if (i) out.push_back(',');
    out += "{\"name\":";
    append_json_string(out, result.docs[i].name);
    out += ",\"path\":";
    append_json_string(out, result.docs[i].path);
    if (!result.docs[i].ref.empty()) {
      out += ",\"ref\":";
      append_json_string(out, result.docs[i].ref);
    }
    out.push_back('}');
  }
  out += "],\"folder\":";
  if (result.folder)
    append_json(out, *result.folder);
  else
    out += "null";
  out.push_back('}');
  return out;
}

}  // namespace ivrel
