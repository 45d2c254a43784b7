// launch_answer: the command line's paths as the page's first call takes
// them — the drop, and the first document read as opening it would.
#include "commands/launch.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "commands/documents.h"
#include "commands/ingest.h"
#include "commands/wire_messages.h"
#include "scratch.h"

namespace ivrel {
namespace {

using nlohmann::json;
using test::scratch;

// What opening `path` reads: {"text","version"} or {"error"}, the version first.
json read_of(const std::string& path) {
  auto version = doc_version(path);
  if (!version) return {{"error", version.message()}};
  auto text = read_doc(path);
  if (!text) return {{"error", text.message()}};
  return {{"text", text.value()},
          {"version", version.value() ? json(*version.value()) : json(nullptr)}};
}

TEST(launch_answer, holds_the_drop_and_reads_its_first_document_only) {
  scratch dir;
  const auto first = dir.file("first.md", "# First\n\nbody\n");
  const auto second = dir.file("second.md", "# Second\n");
  const auto notes = dir.file("notes/a.md", "# a\n");
  const auto folder = dir.at("notes");
  const auto empty = dir.file("empty.txt", "");
  const auto bad = dir.file("bad.md", std::string("caf\xe9\n"));
  const auto missing = dir.at("missing.md");
  dir.dir("dir.md");
  const auto dir_md = dir.at("dir.md");
  struct row {
    std::vector<std::string> paths;
    std::optional<std::string> read;  // the document read; nullopt: none
  };
  const row rows[] = {
      {{}, std::nullopt},
      {{first}, first},
      {{first, second}, first},
      {{folder}, std::nullopt},
      {{folder, second, first}, second},
      {{"/x/photo.png", empty}, empty},
      {{bad}, bad},
      {{missing, first}, missing},
  };
  for (const auto& r : rows) {
    const json answer = json::parse(launch_answer(r.paths));
    SCOPED_TRACE(answer.dump().substr(0, 300));
    EXPECT_EQ(answer["drop"], json::parse(to_json(ingest_paths(r.paths))));
    if (r.read)
      EXPECT_EQ(answer["read"], read_of(*r.read));
    else
      EXPECT_TRUE(answer["read"].is_null());
  }
  // The refusals come through word for word.
  EXPECT_EQ(json::parse(launch_answer({bad}))["read"]["error"], std::string(k_not_valid_utf8));
  EXPECT_TRUE(json::parse(launch_answer({first}))["read"]["version"].is_string());
  EXPECT_EQ(json::parse(launch_answer({first}))["read"]["text"], "# First\n\nbody\n");
  EXPECT_TRUE(json::parse(launch_answer({missing}))["read"].contains("error"));
  // A folder named like a document is taken as a folder by the drop.
  EXPECT_TRUE(json::parse(launch_answer({dir_md}))["read"].is_null());
}

TEST(launch_answer, reads_a_document_whose_name_is_not_utf8_through_its_exact_form) {
  scratch dir;
  const auto odd = dir.file(std::string("caf\xe9.md"), "# Odd name\n");
  const json answer = json::parse(launch_answer({odd}));
  ASSERT_EQ(answer["drop"]["docs"].size(), 1u);
  EXPECT_TRUE(answer["drop"]["docs"][0].contains("ref"));
  EXPECT_EQ(answer["read"]["text"], "# Odd name\n");
  EXPECT_EQ(answer["read"], read_of(odd));
}

}  // namespace
}  // namespace ivrel
