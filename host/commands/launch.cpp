// The launch answer: ingest_paths over the command line's paths, then the
// first document's version and text, in the order the page loads them.
#include "commands/launch.h"

#include "commands/documents.h"
#include "commands/ingest.h"
#include "commands/json_string.h"
#include "commands/path_ref.h"
#include "commands/refusals.h"

namespace ivrel {
namespace {

std::string read_error(const std::string& message) {
  std::string out = "{\"error\":";
  append_json_string(out, message);
  out.push_back('}');
  return out;
}

// The version first: a change between the two then leaves an older version
// beside newer text, and the next save asks rather than overwrites.
std::string read_first(const DocResult& doc) {
  const std::string path = path_of_ref(doc.ref.empty() ? doc.path : doc.ref);
  auto version = doc_version(path);
  if (!version) return read_error(version.message());
  auto text = read_doc(path);
  if (!text) return read_error(text.message());
  const std::size_t size = json_string_size(text.value());
  if (size > k_answer_limit) return read_error(too_large_message(text.value().size()));
  std::string out;
  out.reserve(size + 64);
  out += "{\"text\":";
  append_json_string(out, text.value(), size);
  out += ",\"version\":";
  if (version.value())
    append_json_string(out, *version.value());
  else
    out += "null";
  out.push_back('}');
  return out;
}

}  // namespace

std::string launch_answer(const std::vector<std::string>& paths) {
  IngestResult drop = ingest_paths(paths);
  std::string read = drop.docs.empty() ? std::string("null") : read_first(drop.docs.front());
  std::string out;
  out.reserve(read.size() + 256);
  out += "{\"drop\":";
  out += to_json(drop);
  out += ",\"read\":";
  out += read;
  out.push_back('}');
  return out;
}

}  // namespace ivrel
