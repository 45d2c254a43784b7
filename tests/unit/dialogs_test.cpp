// pick_file, pick_folder and export_html through the scripted dialogs, in
// process and through ivrel-bridge.
#include "commands/dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "commands/export.h"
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

const std::string k_open_file =
    R"({"kind":"open-file","filters":[{"label":"Text / Markdown","extensions":["md","markdown","mdown","txt","text"]}],"suggestedName":null,"startDir":null})";
const std::string k_choose_folder =
    R"({"kind":"choose-folder","filters":[],"suggestedName":null,"startDir":null})";

std::string save_dialog(const std::string& name, const std::optional<std::string>& dir) {
  return R"({"kind":"save-file","filters":[{"label":"HTML","extensions":["html"]}],"suggestedName":)" +
         json(name).dump() + R"(,"startDir":)" + (dir ? json(*dir).dump() : "null") + "}";
}

class dialogs : public ::testing::Test {
 protected:
  test::answer run(const std::string& name, const json& args = json::object()) {
    return test::call(bridge_, name, args.dump());
  }
  std::vector<std::string> described() const {
    std::vector<std::string> out;
    for (const auto& r : dialogs_.requests()) out.push_back(describe_dialog(r));
    return out;
  }

  scratch dir_;
  scripted_dialogs dialogs_;
  command_bridge bridge_{host_commands(dialogs_)};
};

TEST_F(dialogs, pick_file_answers_the_chosen_path_or_its_exact_form_or_null) {
  dialogs_.answer("/docs/notes.md");
  dialogs_.answer("/docs/bad\xFF name.png");  // not checked against the name rule
  dialogs_.cancel();
  EXPECT_EQ(run("pick_file").text, R"("/docs/notes.md")");
  // Bytes that are not UTF-8 come back in the exact form the page hands back.
  EXPECT_EQ(run("pick_file").text, R"("\u0000/docs/bad%FF name.png")");
  auto cancelled = run("pick_file", {{"path", 1}});
  EXPECT_TRUE(cancelled.ok);
  EXPECT_EQ(cancelled.text, "null");
  EXPECT_EQ(described(), std::vector<std::string>(3, k_open_file));
}

TEST_F(dialogs, pick_folder_answers_the_scanned_folder_or_null) {
  dir_.file("notes/a.md");
  dir_.file("empty/x.png");
  dialogs_.answer(dir_.at("notes"));
  dialogs_.answer(dir_.at("empty"));
  dialogs_.cancel();
  EXPECT_EQ(run("pick_folder").text, to_json(make_folder_result(dir_.at("notes"))));
  EXPECT_EQ(run("pick_folder").text,
            R"({"root":"empty")" + path_member(dir_.at("empty")) + R"(,"tree":[]})");
  EXPECT_EQ(run("pick_folder").text, "null");
  EXPECT_EQ(described(), std::vector<std::string>(3, k_choose_folder));
}

TEST(export_dialog, suggests_the_stem_with_html_in_the_source_folder) {
  struct row {
    std::string source;
    std::string name;
    std::optional<std::string> dir;
  };
  const row rows[] = {
      {"/Users/a/notes/readme.md", "readme.html", "/Users/a/notes"},
      {"/w/archive.tar.gz", "archive.tar.html", "/w"},
      {"/w/README", "README.html", "/w"},
      {"/w/.env", ".env.html", "/w"},
      {"/w/notes.", "notes.html", "/w"},
      {"", "document.html", std::nullopt},
      {"/", "document.html", std::nullopt},
      {"/w/..", "document.html", "/w"},
      {"/a.md", "a.html", "/"},
      {"b.txt", "b.html", ""},
      {"/w/x\xFF.md", "x\xEF\xBF\xBD.html", "/w"},
  };
  for (const auto& r : rows) {
    auto req = export_dialog_request(r.source);
    EXPECT_EQ(describe_dialog(req), save_dialog(r.name, r.dir)) << r.source;
  }
}

TEST_F(dialogs, export_writes_the_html_where_chosen_and_answers_the_path) {
  const std::string html = "<!doctype html>\n<p>caf\xC3\xA9</p>\r\n";
  auto dest = dir_.at("out/page.html");
  dir_.dir("out");
  dialogs_.answer(dest);
  auto a = run("export_html", {{"path", dir_.at("never-existed.md")}, {"html", html}});
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text, json(dest).dump());
  EXPECT_EQ(test::slurp(dest), html);
  EXPECT_EQ(described(), std::vector<std::string>{save_dialog("never-existed.html", dir_.path())});

  // Over an existing file, and through a link to it.
  dir_.link("page.html", "out/link.html");
  dialogs_.answer(dir_.at("out/link.html"));
  ASSERT_TRUE(run("export_html", {{"path", "/x/y.md"}, {"html", "second"}}).ok);
  EXPECT_EQ(test::slurp(dest), "second");
  EXPECT_TRUE(test::is_link(dir_.at("out/link.html")));
  EXPECT_EQ(dir_.names("out"), (std::vector<std::string>{"link.html", "page.html"}));
}

TEST_F(dialogs, export_of_a_document_named_in_its_exact_form_starts_in_its_real_folder) {
  auto source = dir_.file("caf\xE9/notes\xFF.md");
  dialogs_.answer(dir_.at("out.html"));
  auto a = run("export_html", {{"path", path_ref(source)}, {"html", "<p>"}});
  ASSERT_TRUE(a.ok) << a.text;
  auto seen = dialogs_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].start_dir, dir_.at("caf\xE9"));
  EXPECT_EQ(seen[0].suggested_name, "notes\xEF\xBF\xBD.html");
}

TEST_F(dialogs, export_answers_null_when_cancelled_and_the_write_error_when_it_fails) {
  auto existing = dir_.file("keep.html", "old");
  dialogs_.cancel();
  auto cancelled = run("export_html", {{"path", existing}, {"html", "new"}});
  EXPECT_TRUE(cancelled.ok);
  EXPECT_EQ(cancelled.text, "null");
  struct row {
    std::string dest;
    std::string message;
  };
  const row rows[] = {
      {"/", "no parent directory"},
      {dir_.at("missing/x.html"), "No such file or directory (os error 2)"},
      {dir_.path(), "Is a directory (os error 21)"},
  };
  for (const auto& r : rows) {
    dialogs_.answer(r.dest);
    auto a = run("export_html", {{"path", existing}, {"html", "new"}});
    EXPECT_FALSE(a.ok) << r.dest;
    EXPECT_EQ(a.text, r.message);
  }
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"keep.html"});
  EXPECT_EQ(dir_.read("keep.html"), "old");

  // An export over a read-only file is refused, not asked about.
  chmod(existing.c_str(), 0444);
  dialogs_.answer(existing);
  auto read_only = run("export_html", {{"path", existing}, {"html", "new"}});
  EXPECT_FALSE(read_only.ok);
  EXPECT_EQ(read_only.text, "the file is read-only");
  EXPECT_EQ(dir_.read("keep.html"), "old");
}

TEST_F(dialogs, pick_export_answers_the_destination_that_export_html_then_writes_unasked) {
  auto dest = dir_.at("out\xFF.html");
  dialogs_.answer(dest);
  dialogs_.cancel();
  auto picked = run("pick_export", {{"path", dir_.at("notes.md")}});
  ASSERT_TRUE(picked.ok) << picked.text;
  // The exact form, so that a destination whose name is not UTF-8 comes back whole.
  EXPECT_EQ(picked.text, json(path_ref(dest)).dump());
  EXPECT_TRUE(dir_.names().empty());
  EXPECT_EQ(run("pick_export", {{"path", dir_.at("notes.md")}}).text, "null");
  EXPECT_EQ(described(), std::vector<std::string>(2, save_dialog("notes.html", dir_.path())));

  auto written =
      run("export_html", {{"path", dir_.at("notes.md")}, {"html", "<p>x"}, {"to", path_ref(dest)}});
  ASSERT_TRUE(written.ok) << written.text;
  EXPECT_EQ(written.text, json(dir_.at("out\xEF\xBF\xBD.html")).dump());
  EXPECT_EQ(test::slurp(dest), "<p>x");
  EXPECT_EQ(dialogs_.requests().size(), 2u);  // no dialog for the write

  // Once written, the destination is no longer open to a write without a dialog.
  auto again = run("export_html", {{"path", "a.md"}, {"html", "y"}, {"to", path_ref(dest)}});
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.text, k_not_picked);
  EXPECT_EQ(test::slurp(dest), "<p>x");
  // Nor is any place the dialog did not give.
  auto planted = run("export_html", {{"path", "a.md"}, {"html", "x"}, {"to", dir_.at("p.html")}});
  EXPECT_FALSE(planted.ok);
  EXPECT_EQ(planted.text, k_not_picked);
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"out\xFF.html"});

  dialogs_.answer(dir_.at("no/x.html"));
  ASSERT_TRUE(run("pick_export", {{"path", dir_.at("notes.md")}}).ok);
  auto failed = run("export_html", {{"path", "a.md"}, {"html", "x"}, {"to", dir_.at("no/x.html")}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text, "No such file or directory (os error 2)");
  auto ill_typed = run("export_html", {{"path", "a.md"}, {"html", "x"}, {"to", 3}});
  EXPECT_FALSE(ill_typed.ok);
  EXPECT_TRUE(ill_typed.text.starts_with("invalid args `to` for command `export_html`: "))
      << ill_typed.text;
}

TEST(ivrel_bridge_commands, answer_every_command_and_describe_each_dialog) {
  scratch dir;
  dir.file("notes/a.md", "# A\r\n");
  const std::string notes = dir.at("notes");
  struct row {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const row rows[] = {
      {{"--answer", notes + "/a.md", "pick_file"},
       0,
       json(notes + "/a.md").dump() + "\n",
       "dialog " + k_open_file + "\n"},
      {{"--cancel", "pick_folder"}, 0, "null\n", "dialog " + k_choose_folder + "\n"},
      {{"--answer", notes, "pick_folder"},
       0,
       to_json(make_folder_result(notes)) + "\n",
       "dialog " + k_choose_folder + "\n"},
      {{"read_doc", json{{"path", notes + "/a.md"}}.dump()}, 0, "\"# A\\r\\n\"\n", ""},
      {{"read_doc", json{{"path", notes + "/b.md"}}.dump()},
       1,
       "",
       "No such file or directory (os error 2)\n"},
      {{"save_doc", json{{"path", notes + "/c.md"}, {"content", "c"}}.dump()}, 0, "null\n", ""},
      {{"save_doc", json{{"path", "/"}, {"content", "c"}}.dump()}, 1, "", "no parent directory\n"},
      {{"--answer", notes + "/a.html", "export_html",
        json{{"path", notes + "/a.md"}, {"html", "<p>"}}.dump()},
       0,
       json(notes + "/a.html").dump() + "\n",
       "dialog " + save_dialog("a.html", notes) + "\n"},
      {{"--cancel", "export_html", json{{"path", ""}, {"html", "<p>"}}.dump()},
       0,
       "null\n",
       "dialog " + save_dialog("document.html", std::nullopt) + "\n"},
      {{"ingest_paths", json{{"paths", {notes + "/a.md", "/x.png"}}}.dump()},
       0,
       R"({"docs":[{"name":"a.md","path":")" + notes +
           R"(/a.md"}],"folder":null})"
           "\n",
       ""},
  };
  for (const auto& r : rows) {
    auto got = test::run_cli(r.args);
    EXPECT_EQ(got.status, r.status) << r.args.back();
    EXPECT_EQ(got.out, r.out) << r.args.back();
    EXPECT_EQ(got.err, r.err) << r.args.back();
  }
  EXPECT_EQ(dir.read("notes/c.md"), "c");
  EXPECT_EQ(dir.read("notes/a.html"), "<p>");
}

}  // namespace
}  // namespace ivrel
