// The document-name rule and the folder scan, through pick_folder on real
// folders.
#include "commands/tree.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
  // The exact form of a path that is not UTF-8 starts with a NUL and may hold quotes or
  // backslashes, so it has to be escaped like other JSON text.
  append_json_string(out, path_ref(folder));
  return out;
}

using nlohmann::json;
using test::scratch;

TEST(is_text_name, accepts_the_text_extensions_in_any_case_and_names_without_one) {
  // The rule looks at the name alone, so ".md" and ".hidden.md" pass here although the scan skips
  // hidden entries.
  const char* accepted[] = {"a.md", "a.MD", "notes.Markdown", "x.mdown", "x.txt", "x.TEXT",
                            "README", "LICENSE", ".md", ".hidden.md", "archive.tar.md", "",
                            "a b.md", "\xC3\x84pfel.md",
                            // KELVIN SIGN lower-cases to "k": only a full Unicode
                            // mapping sees "markdown" here.
                            "notes.MAR\xE2\x84\xAA"
                            "DOWN"};
  // A dot with nothing after it still counts as an extension, an empty one that is not on the
  // list. The leading dot of ".bashrc" counts as well, so "bashrc" is taken as its extension.
  const char* rejected[] = {"a.png",   "archive.tar.gz", "notes.",     "release.2",
                            ".bashrc", "a.md~",          "a.mdx",      "a.markdowns",
                            "a.tx",    "a.m d",          "a.\xC3\x84", "a.m\xFF"};
  for (const char* n : accepted) EXPECT_TRUE(is_text_name(n)) << n;
  for (const char* n : rejected) EXPECT_FALSE(is_text_name(n)) << n;
}

// Runs the pick_folder command from request to JSON answer, with a scripted dialog in place of the
// user. Each test builds its files in dir_, calls pick() and examines the parsed tree, or last_
// where the exact text matters.
class folder_scan : public ::testing::Test {
 protected:
  // pick_folder through the bridge, the dialog answering `folder`.
  json pick(const std::string& folder) {
    // The answer has to be in place before the call, which asks the dialog for it.
    dialogs_.answer(folder);
    auto a = test::call(bridge_, "pick_folder", "{}");
    EXPECT_TRUE(a.ok) << a.text;
    // The raw text is kept because nlohmann::json sorts object members, which would hide a wrong
    // order.
    last_ = a.text;
    return json::parse(a.text);
  }
  // The names of a list of TreeNodes, "/" after a directory's.
  static std::vector<std::string> names(const json& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes)
      out.push_back(n["name"].get<std::string>() + (n["kind"] == "dir" ? "/" : ""));
    return out;
  }

  scratch dir_;
  scripted_dialogs dialogs_;
  // Must come after dialogs_: members are initialised in order of declaration, and the commands
  // are built on that object.
  command_bridge bridge_{host_commands(dialogs_)};
  std::string last_;
};

TEST_F(folder_scan, answers_compact_json_with_members_in_their_fixed_order) {
  dir_.file("notes/sub/a.md", "a");
  dir_.file("notes/b \"q\".txt", "b");
  pick(dir_.at("notes"));
  const std::string p = dir_.at("notes");
  EXPECT_EQ(last_, R"({"root":"notes")" + path_member(dir_.at("notes")) +
                       R"(,"tree":[{"name":"sub","path":")" + p +
                       R"(/sub","kind":"dir","children":[{"name":"a.md","path":")" + p +
                       R"(/sub/a.md","kind":"file","ref":")" + p +
                       R"(/sub/a.md"}]},{"name":"b \"q\".txt","path":")" + p +
                       R"(/b \"q\".txt","kind":"file","ref":")" + p + R"(/b \"q\".txt"}]})");
}

TEST_F(folder_scan, sorts_folders_first_then_names_by_their_lower_case_bytes) {
  struct row {
    std::vector<std::string> files;
    std::vector<std::string> order;
  };
  // Bytes, not numbers or a locale, decide: "10" comes before "2", "_" (5F) before "a" (61), and a
  // space (20) before "." (2E), so "A b.md" precedes "a.md". The capital A umlaut starts with C3
  // even in lower case and lands after "Birne.md".
  const row rows[] = {
      {{"Zeta/z.md", "Notes.md", "apple.md", "_intro.md", "10.md"},
       {"Zeta/", "10.md", "_intro.md", "apple.md", "Notes.md"}},
      {{"\xC3\x84pfel.md", "Birne.md"}, {"Birne.md", "\xC3\x84pfel.md"}},
      {{"2.md", "10.md", "b.md", "B.txt0/x.md", "a/x.md"},
       {"a/", "B.txt0/", "10.md", "2.md", "b.md"}},
      {{"ab.md", "a.md", "a", "A b.md"}, {"a", "A b.md", "a.md", "ab.md"}},
      // Omega: a full lower-casing puts "Ωmega" after "ωb"; an ASCII fold would not.
      {{"\xCE\xA9mega.md",
        "\xCF\x89"
        "b.md"},
       {"\xCF\x89"
        "b.md",
        "\xCE\xA9mega.md"}},
  };
  for (const auto& r : rows) {
    // A new folder for each row keeps the files of earlier rows out of the listing.
    scratch d;
    for (const auto& f : r.files) d.file(f);
    dialogs_.answer(d.path());
    auto tree = json::parse(test::call(bridge_, "pick_folder", "{}").text)["tree"];
    EXPECT_EQ(names(tree), r.order);
  }
}

TEST_F(folder_scan, names_equal_after_lower_casing_keep_the_listing_order) {
  for (const char* n : {"readme.md", "README.md", "ReadMe.md", "rEADME.md", "Readme.md"})
    dir_.file(n);
  // All five names are equal once lower-cased, so the sort has to leave them as the directory gave
  // them. That order belongs to the file system, so it is read here instead of being written down.
  std::vector<std::string> listing;
  DIR* d = opendir(dir_.path().c_str());
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') listing.push_back(e->d_name);
  closedir(d);
  EXPECT_EQ(names(pick(dir_.path())["tree"]), listing);
}

TEST_F(folder_scan, leaves_out_hidden_entries_other_files_and_folders_without_documents) {
  // "deep/er/still" holds only a PDF, so the whole chain of folders disappears, while "keep/x/y"
  // survives for the one text file at its end.
  for (const char* f : {".git/HEAD.md", ".obsidian/x.md", ".hidden.md", "docs/img.png",
                        "deep/er/still/nothing.pdf", "a.png", "b.pdf", "archive.tar.gz", "notes.",
                        "release.2", "README", "LICENSE", "notes.MD", "keep/x/y/z.txt"})
    dir_.file(f);
  dir_.dir("empty");
  auto tree = pick(dir_.path())["tree"];
  EXPECT_EQ(names(tree), (std::vector<std::string>{"keep/", "LICENSE", "notes.MD", "README"}));
  EXPECT_EQ(names(tree[0]["children"][0]["children"][0]["children"]),
            std::vector<std::string>{"z.txt"});
  for (const auto& n : tree) {
    if (n["kind"] == "file") {
      EXPECT_EQ(n["ref"], n["path"]);
      EXPECT_FALSE(n.contains("children"));
      // Four members each: name, path and kind, then ref for a file or children for a folder.
      EXPECT_EQ(n.size(), 4u);
    } else {
      EXPECT_FALSE(n.contains("ref"));
      EXPECT_EQ(n.size(), 4u);
    }
  }
}

TEST_F(folder_scan, follows_links_to_folders_and_lists_dangling_document_links) {
  dir_.file("real/a.md");
  dir_.link("real", "via");
  // A link is judged by its own name. The missing target does not matter, so dangling.md is listed
  // and dangling.png is not; alias.txt is listed under the link's name, not the target's.
  dir_.link("nowhere.md", "dangling.md");
  dir_.link("nowhere.png", "dangling.png");
  dir_.link("real/a.md", "alias.txt");
  auto tree = pick(dir_.path())["tree"];
  EXPECT_EQ(names(tree), (std::vector<std::string>{"real/", "via/", "alias.txt", "dangling.md"}));
  // Paths keep the way through the link: "via/a.md", not "real/a.md".
  EXPECT_EQ(tree[1]["children"][0]["path"], dir_.at("via/a.md"));
}

TEST_F(folder_scan, cuts_link_cycles_on_the_current_chain) {
  dir_.file("root/a/x.md");
  dir_.link("..", "root/a/back");    // to the parent
  // The folder above root is not on the chain, so this link is entered. Its only entry is root,
  // which is on the chain and is cut, so up2 ends up without documents and is dropped.
  dir_.link("../..", "root/a/up2");  // to the grandparent, which holds "root" again
  dir_.link("../a", "root/b/side");  // not a cycle: a sibling
  dir_.link(".", "root/self");
  pick(dir_.at("root"));
  // root: a/ [x.md], b/ [side/ [back/ (root, on the chain: cut), x.md]].
  const std::string r = dir_.at("root");
  // The same folder a appears twice, directly and through b/side, because only folders on the way
  // down to the current one count as a cycle, not those already listed elsewhere.
  const std::string expected =
      R"([{"name":"a","path":")" + r + R"(/a","kind":"dir","children":[{"name":"x.md","path":")" +
      r + R"(/a/x.md","kind":"file","ref":")" + r + R"(/a/x.md"}]},{"name":"b","path":")" + r +
      R"(/b","kind":"dir","children":[{"name":"side","path":")" + r +
      R"(/b/side","kind":"dir","children":[{"name":"x.md","path":")" + r +
      R"(/b/side/x.md","kind":"file","ref":")" + r + R"(/b/side/x.md"}]}]}])";
  EXPECT_EQ(last_, R"({"root":"root")" + path_member(r) + R"(,"tree":)" + expected + "}");
}

TEST_F(folder_scan, terminates_with_many_links_back_to_the_top) {
  dir_.file("top/doc.md");
  // Each of these links, and of the twelve below, resolves to top. If they were followed, every
  // pass through top would offer 24 ways back to it, and the paths would multiply by 24 each
  // round. With all of them cut, d and e hold no documents and only doc.md is left.
  for (int i = 0; i < 12; ++i) dir_.link("..", "top/d/l" + std::to_string(i));
  for (int i = 0; i < 12; ++i) dir_.link("../..", "top/d/e/m" + std::to_string(i));
  auto tree = pick(dir_.at("top"))["tree"];
  EXPECT_EQ(names(tree), std::vector<std::string>{"doc.md"});
}

TEST_F(folder_scan, replaces_invalid_utf8_in_names_and_paths) {
  dir_.file("bad\xFF.md");
  // The C3 starts a two-byte character that the end of the name cuts off, so it becomes one
  // replacement character.
  dir_.file("dir\xC3/in.md");
  auto tree = pick(dir_.path())["tree"];
  EXPECT_EQ(names(tree), (std::vector<std::string>{"dir\xEF\xBF\xBD/", "bad\xEF\xBF\xBD.md"}));
  EXPECT_EQ(tree[0]["children"][0]["path"], dir_.path() + "/dir\xEF\xBF\xBD/in.md");
  EXPECT_EQ(tree[1]["path"], dir_.path() + "/bad\xEF\xBF\xBD.md");
}

// Replacement loses the original byte, so "path" is only good for display here. "ref" keeps the
// byte: E9 becomes "%E9", and the NUL in front marks the text as an escaped form.
TEST_F(folder_scan, gives_files_whose_paths_are_not_utf8_their_exact_form_as_ref) {
  dir_.file("bad\xFF.md");
  dir_.file("dir\xC3/in.md");
  dir_.file("caf\xE9/sub/deep.txt");
  dir_.file("good.md");
  auto tree = pick(dir_.path())["tree"];
  const std::string nul(1, '\0'), p = dir_.path();
  // caf\xE9/, dir\xC3/, bad\xFF.md, good.md
  EXPECT_EQ(tree[0]["children"][0]["children"][0]["ref"], nul + p + "/caf%E9/sub/deep.txt");
  EXPECT_EQ(tree[1]["children"][0]["ref"], nul + p + "/dir%C3/in.md");
  EXPECT_EQ(tree[2]["ref"], nul + p + "/bad%FF.md");
  EXPECT_EQ(tree[3]["ref"], p + "/good.md");
  // Directories still have no ref, whatever their names.
  EXPECT_FALSE(tree[0].contains("ref"));

  // A scanned folder whose own name is not UTF-8 passes that on to everything in it.
  dir_.file("\xE9t\xE9/a.md");
  // a.md is plain ASCII, but its full path contains the two E9 bytes of the folder, so its ref is
  // escaped as well.
  auto inner = pick(dir_.at("\xE9t\xE9"));
  EXPECT_EQ(inner["root"], "\xEF\xBF\xBDt\xEF\xBF\xBD");
  EXPECT_EQ(inner["tree"][0]["path"], p + "/\xEF\xBF\xBDt\xEF\xBF\xBD/a.md");
  EXPECT_EQ(inner["tree"][0]["ref"], nul + p + "/%E9t%E9/a.md");
}

TEST_F(folder_scan, root_is_the_last_component_and_paths_join_with_one_separator) {
  dir_.file("notes/a.md");
  auto trailing = pick(dir_.at("notes") + "/");
  EXPECT_EQ(trailing["root"], "notes");
  EXPECT_EQ(trailing["tree"][0]["path"], dir_.at("notes/a.md"));
  // The system resolves "sub" before "..", so with "sub" missing the folder cannot be opened and
  // the tree is empty.
  auto dotdot = pick(dir_.at("notes/sub/.."));
  EXPECT_EQ(last_, R"({"root":"")" + path_member(dir_.at("notes/sub/..")) +
                       R"(,"tree":[]})");  // "sub" does not exist
  dir_.dir("notes/sub");
  // Now the path leads to notes. It is not shortened: root is empty because ".." is no name, and
  // the entries keep "sub/.." in their paths.
  dotdot = pick(dir_.at("notes/sub/.."));
  EXPECT_EQ(dotdot["root"], "");
  EXPECT_EQ(dotdot["tree"][0]["path"], dir_.at("notes/sub/../a.md"));
}

TEST_F(folder_scan, a_folder_that_cannot_be_listed_gives_an_empty_tree) {
  auto file = dir_.file("plain.md");
  // A regular file, a missing folder and a path with a NUL inside all get the same shape of answer
  // as an empty folder, not an error.
  EXPECT_EQ(to_json(make_folder_result(file)),
            R"({"root":"plain.md")" + path_member(file) + R"(,"tree":[]})");
  EXPECT_EQ(to_json(make_folder_result(dir_.at("missing"))),
            R"({"root":"missing")" + path_member(dir_.at("missing")) + R"(,"tree":[]})");
  EXPECT_EQ(
      to_json(make_folder_result(dir_.at("a") + std::string(1, '\0'))),
      R"({"root":"a\u0000")" + path_member(dir_.at("a") + std::string(1, '\0')) + R"(,"tree":[]})");
  dir_.file("docs/open/a.md");
  dir_.file("docs/shut/b.md");
  dir_.file("docs/c.md");
  chmod(dir_.at("docs/shut").c_str(), 0);
  // The child hands back one string, so a newline separates the JSON answer from the entry count.
  auto said = test::in_child(
      [&] {
        return to_json(make_folder_result(dir_.at("docs/shut"))) + "\n" +
               std::to_string(build_tree(dir_.at("docs")).size());
      },
      true);
  // When scanned as part of docs, the unreadable folder looks like one without documents and is
  // left out, so its siblings are still listed and the count is 2.
  EXPECT_EQ(said, R"({"root":"shut")" + path_member(dir_.at("docs/shut")) +
                      R"(,"tree":[]})"
                      "\n2");  // open/ and c.md
}

TEST_F(folder_scan, a_folder_without_documents_answers_its_name_and_an_empty_tree) {
  dir_.file("pics/a.png");
  dir_.file("pics/b.pdf");
  pick(dir_.at("pics"));
  EXPECT_EQ(last_, R"({"root":"pics")" + path_member(dir_.at("pics")) + R"(,"tree":[]})");
}

}  // namespace
}  // namespace ivrel
