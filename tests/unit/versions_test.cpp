// Document versions: stat_doc, and save_doc refusing to overwrite a change
// made by another program since the page read the document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "commands/documents.h"
#include "scripted_dialogs.h"

namespace ivrel::test {
namespace {

using nlohmann::json;

// Drives the stat_doc and save_doc commands through a command_bridge with JSON arguments and
// checks both the answers and the files left in a scratch folder. The usual path is to take a
// version with version_of, change or remove the file, and then save with that version as expect.
// version_of records a failure when the command fails, and turns an answer that is not a JSON
// string, such as null, into an empty string.
std::string version_of(command_bridge& bridge, const std::string& path) {
  auto a = call(bridge, "stat_doc", json{{"path", path}}.dump());
  EXPECT_TRUE(a.ok) << a.text;
  return json::parse(a.text).is_string() ? json::parse(a.text).get<std::string>() : "";
}

TEST(stat_doc, answers_a_version_that_changes_with_every_rewrite_and_null_when_missing) {
  scratch s;
  scripted_dialogs dialogs;
  command_bridge bridge(host_commands(dialogs));
  auto path = s.file("a.md", "one");
  auto v1 = version_of(bridge, path);
  EXPECT_FALSE(v1.empty());
  EXPECT_EQ(version_of(bridge, path), v1);  // reading changes nothing

  // Same size, rewritten in place.
  ASSERT_TRUE(save_doc(path, "two"));
  // Both texts are three bytes long, so a version built from the size alone would not change here.
  auto v2 = version_of(bridge, path);
  EXPECT_NE(v2, v1);

  auto missing = call(bridge, "stat_doc", json{{"path", s.at("gone.md")}}.dump());
  EXPECT_TRUE(missing.ok);
  EXPECT_EQ(missing.text, "null");
  // The path runs through a regular file as if it were a folder; this counts as missing, not as an
  // error.
  auto inside_file = call(bridge, "stat_doc", json{{"path", path + "/x"}}.dump());
  EXPECT_EQ(inside_file.text, "null");
  auto bad = call(bridge, "stat_doc", "{}");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.text,
            "invalid args `path` for command `stat_doc`: command stat_doc missing required key "
            "path");
}

TEST(stat_doc, answers_what_is_no_document_without_opening_it) {
  scratch s;
  scripted_dialogs dialogs;
  command_bridge bridge(host_commands(dialogs));
  struct row {
    std::string path;
    std::string message;
  };
  // Opening a pipe for reading can block until a writer comes, and /dev/zero never ends, so the
  // kind of file has to be known before any open.
  const row rows[] = {
      {s.fifo("pipe.md"), "a named pipe (FIFO), not a regular file"},
      {s.socket("socket.md"), "a socket, not a regular file"},
      {"/dev/zero", "a character device, not a regular file"},
      {s.dir("folder"), "Is a directory (os error 21)"},
  };
  for (const auto& r : rows) {
    auto a = call(bridge, "stat_doc", json{{"path", r.path}}.dump());
    EXPECT_FALSE(a.ok) << r.path;
    EXPECT_EQ(a.text, r.message) << r.path;
  }
}

TEST(save_doc, with_the_version_it_read_refuses_to_overwrite_an_outside_change) {
  scratch s;
  scripted_dialogs dialogs;
  command_bridge bridge(host_commands(dialogs));
  auto path = s.file("a.md", "original");
  auto read_version = version_of(bridge, path);

  // Unchanged on disk: written, and the answer is the new version.
  auto ok = call(bridge, "save_doc",
                 json{{"path", path}, {"content", "mine"}, {"expect", read_version}}.dump());
  ASSERT_TRUE(ok.ok) << ok.text;
  // The answer is a JSON string holding the version after the save; it serves as expect for the
  // next save, with no stat_doc in between.
  auto mine = json::parse(ok.text).get<std::string>();
  EXPECT_EQ(mine, version_of(bridge, path));
  EXPECT_EQ(s.read("a.md"), "mine");

  // Another program writes; a save expecting the old version is refused and
  // the other program's text stays.
  s.file("a.md", "theirs");
  // mine names the state before the outside write, so it no longer matches the file.
  auto refused = call(bridge, "save_doc",
                      json{{"path", path}, {"content", "mine again"}, {"expect", mine}}.dump());
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "changed on disk since it was opened");
  EXPECT_EQ(s.read("a.md"), "theirs");

  // Without `expect` (the user chose to overwrite) the save goes through.
  auto forced = call(bridge, "save_doc", json{{"path", path}, {"content", "mine again"}}.dump());
  EXPECT_TRUE(forced.ok);
  // A save without expect answers null, not a new version.
  EXPECT_EQ(forced.text, "null");
  EXPECT_EQ(s.read("a.md"), "mine again");
  // Neither the two completed saves nor the refused one may leave another file in the folder.
  EXPECT_EQ(s.names(), std::vector<std::string>{"a.md"});
}

TEST(stat_doc, takes_a_name_that_is_not_utf8_in_its_exact_form_as_save_doc_does) {
  scratch s;
  scripted_dialogs dialogs;
  command_bridge bridge(host_commands(dialogs));
  s.file("caf\xE9.md", "one");
  // The exact form is a NUL byte followed by the path with the byte E9 written as %E9. The raw
  // name could not travel in the arguments, since dump throws on invalid UTF-8. The NUL is built
  // by count because a "\0" literal would convert to an empty string.
  const std::string ref = std::string(1, '\0') + s.at("caf%E9.md");
  auto v = version_of(bridge, ref);
  EXPECT_FALSE(v.empty());
  auto saved =
      call(bridge, "save_doc", json{{"path", ref}, {"content", "two"}, {"expect", v}}.dump());
  ASSERT_TRUE(saved.ok) << saved.text;
  EXPECT_EQ(json::parse(saved.text), version_of(bridge, ref));
  EXPECT_EQ(s.read("caf\xE9.md"), "two");
}

TEST(save_doc, expecting_a_version_writes_a_removed_document_again) {
  scratch s;
  scripted_dialogs dialogs;
  command_bridge bridge(host_commands(dialogs));
  auto path = s.file("a.md", "x");
  auto v = version_of(bridge, path);
  // With the file gone there is no outside text to lose, so the old version does not block the
  // save.
  ASSERT_EQ(unlink(path.c_str()), 0);
  auto again =
      call(bridge, "save_doc", json{{"path", path}, {"content", "back"}, {"expect", v}}.dump());
  EXPECT_TRUE(again.ok) << again.text;
  EXPECT_EQ(s.read("a.md"), "back");
}

TEST(save_doc, takes_expect_only_as_a_string_and_still_ignores_unknown_keys) {
  scratch s;
  scripted_dialogs dialogs;
  command_bridge bridge(host_commands(dialogs));
  auto path = s.file("a.md", "x");
  // A wrong type fails the whole command before anything is written, as the unchanged content
  // below shows.
  auto bad = call(bridge, "save_doc", json{{"path", path}, {"content", "y"}, {"expect", 7}}.dump());
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.text,
            "invalid args `expect` for command `save_doc`: invalid type: integer `7`, expected a "
            "string");
  EXPECT_EQ(s.read("a.md"), "x");
  // A null expect acts like an absent one: the save goes through and answers null.
  auto null_expect =
      call(bridge, "save_doc", json{{"path", path}, {"content", "y"}, {"expect", nullptr}}.dump());
  EXPECT_EQ(null_expect.text, "null");
  auto extra =
      call(bridge, "save_doc", json{{"path", path}, {"content", "z"}, {"whatever", {1, 2}}}.dump());
  EXPECT_TRUE(extra.ok);
  EXPECT_EQ(s.read("a.md"), "z");
}

}  // namespace
}  // namespace ivrel::test
