// ingest_paths through the bridge: dropped paths into documents and a folder.
#include "commands/ingest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "commands/json_string.h"
#include "commands/path_ref.h"
#include "scripted_dialogs.h"

namespace ivrel {
namespace {

// The "path" member a folder's JSON answer carries: its exact form.
std::string path_member(const std::string& folder) {
  std::string out = ",\"path\":";
  append_json_string(out, path_ref(folder));
  return out;
}

using nlohmann::json;
using test::scratch;

class ingest : public ::testing::Test {
 protected:
  std::string drop(const json& paths) {
    auto a = test::call(bridge_, "ingest_paths", json{{"paths", paths}}.dump());
    EXPECT_TRUE(a.ok) << a.text;
    return a.text;
  }
  static std::string doc(const std::string& name, const std::string& path) {
    return json{{"name", name}, {"path", path}}.dump();
  }

  scratch dir_;
  scripted_dialogs dialogs_;
  command_bridge bridge_{host_commands(dialogs_)};
};

TEST_F(ingest, sorts_paths_into_documents_in_order_and_the_last_folder) {
  dir_.file("one/a.md");
  dir_.file("two/b.md");
  dir_.file("notes.TXT");
  const auto one = dir_.at("one"), two = dir_.at("two");
  const std::string two_json = to_json(make_folder_result(two));
  struct row {
    json paths;
    std::string answer;
  };
  const row rows[] = {
      {json::array(), R"({"docs":[],"folder":null})"},
      {{"/x/a.md", "/x/photo.png", dir_.at("notes.TXT")},
       R"({"docs":[)" + doc("a.md", "/x/a.md") + "," + doc("notes.TXT", dir_.at("notes.TXT")) +
           R"(],"folder":null})"},
      {{one, two}, R"({"docs":[],"folder":)" + two_json + "}"},
      {{one, "/x/b.md", two},
       R"({"docs":[)" + doc("b.md", "/x/b.md") + R"(],"folder":)" + two_json + "}"},
      {{"/x/README", "/x/.bashrc", "/x/.hidden.md"},
       R"({"docs":[)" + doc("README", "/x/README") + "," + doc(".hidden.md", "/x/.hidden.md") +
           R"(],"folder":null})"},
      {{"/tmp/missing.md", "/tmp/missing.md"},
       R"({"docs":[)" + doc("missing.md", "/tmp/missing.md") + "," +
           doc("missing.md", "/tmp/missing.md") + R"(],"folder":null})"},
      // The path is kept byte for byte; the name is its last component.
      {{"/x/./y/../z.md/", "rel/n.txt", "/x/a\"b.md"},
       R"({"docs":[)" + doc("z.md", "/x/./y/../z.md/") + "," + doc("n.txt", "rel/n.txt") + "," +
           doc("a\"b.md", "/x/a\"b.md") + R"(],"folder":null})"},
      // No last component: the empty name, which has no extension.
      {{"/x/..", ""},
       R"({"docs":[)" + doc("", "/x/..") + "," + doc("", "") + R"(],"folder":null})"},
      {{std::string("/x/a\0.md", 8)},
       R"({"docs":[)" + doc(std::string("a\0.md", 5), std::string("/x/a\0.md", 8)) +
           R"(],"folder":null})"},
  };
  for (const auto& r : rows) EXPECT_EQ(drop(r.paths), r.answer) << r.paths.dump();
}

TEST_F(ingest, a_dropped_folder_is_scanned_like_an_opened_one_and_links_are_followed) {
  dir_.file("pics/a.png");
  dir_.file("real/n.md");
  dir_.link("real", "via");
  dir_.link("..", "real/loop");
  EXPECT_EQ(drop({dir_.at("pics")}), R"({"docs":[],"folder":{"root":"pics")" +
                                         path_member(dir_.at("pics")) + R"(,"tree":[]}})");
  auto via = json::parse(drop({dir_.at("via")}));
  EXPECT_EQ(via["folder"]["root"], "via");
  ASSERT_EQ(via["folder"]["tree"].size(), 1u);  // n.md; loop/ only leads back to real/
  EXPECT_EQ(via["folder"]["tree"][0]["path"], dir_.at("via/n.md"));
}

TEST_F(ingest, exact_forms_name_their_files_and_documents_keep_them_as_ref) {
  dir_.file("caf\xE9.md");
  dir_.file("d\xFF/in.md");
  const std::string nul(1, '\0'), fffd = "\xEF\xBF\xBD";
  const std::string doc_ref = nul + dir_.at("caf%E9.md");
  auto answer = json::parse(drop({doc_ref, "/x/a.md", nul + dir_.at("d%FF")}));
  // Only a document whose path is not UTF-8 has a ref; the path is shown text.
  EXPECT_EQ(
      answer["docs"],
      json::parse(R"([{"name":"caf)" + fffd + R"(.md","path":")" + dir_.at("caf" + fffd + ".md") +
                  R"(","ref":)" + json(doc_ref).dump() + R"(},)" + doc("a.md", "/x/a.md") + "]"));
  EXPECT_EQ(answer["folder"]["root"], "d" + fffd);
  EXPECT_EQ(answer["folder"]["tree"][0]["ref"], nul + dir_.at("d%FF/in.md"));
}

TEST(ingest_json, always_writes_the_folder_member) {
  IngestResult r;
  r.docs.push_back({"a\xEF\xBF\xBD.md", "/p/a.md"});
  EXPECT_EQ(to_json(r), R"({"docs":[{"name":"a)"
                        "\xEF\xBF\xBD"
                        R"(.md","path":"/p/a.md"}],"folder":null})");
  r.folder = FolderResult{"f", {}};
  EXPECT_EQ(to_json(r), R"({"docs":[{"name":"a)"
                        "\xEF\xBF\xBD"
                        R"(.md","path":"/p/a.md"}],"folder":{"root":"f","tree":[]}})");
}

}  // namespace
}  // namespace ivrel
