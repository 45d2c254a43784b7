// Find in Folder: how a query matches (a table over the options), the lines
// it sends, and the command through the bridge on real folders — tree order,
// the cap on shown lines, refusals, unsaved edits, stopping.
#include "commands/folder_find.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "commands/find_pattern.h"
#include "commands/opened_folders.h"
#include "commands/path_ref.h"
#include "scripted_dialogs.h"

namespace ivrel {
namespace {

using nlohmann::json;
using test::scratch;

// The lines of `text` that match, as "LINE:marked text" with [ ] around each
// mark (UTF-16 offsets, so only ASCII texts are marked here); or the error.
std::vector<std::string> found_in(const find_query& q, const std::string& text) {
  auto pattern = find_pattern::compile(q);
  if (!pattern) return {"error: " + pattern.message()};
  find_matcher m(pattern.value());
  auto found = search_text(m, text, 100);
  std::vector<std::string> out;
  for (const auto& l : found.shown) {
    std::string shown = std::to_string(l.line) + ":";
    std::size_t at = 0;
    for (auto [s, e] : l.marks) {
      shown += l.text.substr(at, s - at) + "[" + l.text.substr(s, e - s) + "]";
      at = e;
    }
    out.push_back(shown + l.text.substr(at));
  }
  if (found.error) out.push_back("error: " + *found.error);
  return out;
}

TEST(find_pattern, matches_as_its_options_say) {
  const std::string text =
      "Find the cat.\n"
      "A category of CATS\n"
      "concat cat\n"
      "two  words\tapart\n"
      "two\n"
      "words across\n"
      "(a+b) costs $5\n"
      "caf\xC3\xA9 CAF\xC3\x89\n";
  struct row {
    const char* query;
    bool match_case, whole_word, regex;
    std::vector<std::string> lines;
  };
  const row rows[] = {
      {"cat",
       false,
       false,
       false,
       {"1:Find the [cat].", "2:A [cat]egory of [CAT]S", "3:con[cat] [cat]"}},
      {"cat",
       true,
       false,
       false,
       {"1:Find the [cat].", "2:A [cat]egory of CATS", "3:con[cat] [cat]"}},
      {"cat", false, true, false, {"1:Find the [cat].", "3:concat [cat]"}},
      {"CAT", true, true, false, {}},
      // Blanks in a literal query match any run of whitespace, line breaks too.
      {" two words ", false, false, false, {"4:[two  words]\tapart", "5:[two]"}},
      // Pattern characters in a literal query are themselves.
      {"(a+b)", false, false, false, {"7:[(a+b)] costs $5"}},
      {"$5", false, false, false, {"7:(a+b) costs [$5]"}},
      {"cat|words",
       false,
       false,
       true,
       {"1:Find the [cat].", "2:A [cat]egory of [CAT]S", "3:con[cat] [cat]",
        "4:two  [words]\tapart", "6:[words] across"}},
      {"^two", false, false, true, {"4:[two]  words\tapart", "5:[two]"}},
      {"s$", true, false, true, {"6:words acros[s]"}},
      {"cat\\w*",
       false,
       true,
       true,
       {"1:Find the [cat].", "2:A [category] of [CATS]", "3:concat [cat]"}},
      // JavaScript's escapes, as the find bar writes them.
      {"\\u0024\\u{35}", false, false, true, {"7:(a+b) costs [$5]"}},
      {"x*", false, false, true, {}},
      {"(", false, false, true, {"error: missing closing parenthesis at the end"}},
      {"a)", false, false, true, {"error: unmatched closing parenthesis at character 2"}},
      {"   ", false, false, false, {"error: nothing to find"}},
      {"", false, false, true, {"error: nothing to find"}},
  };
  for (const auto& r : rows) {
    find_query q{r.query, r.match_case, r.whole_word, r.regex};
    EXPECT_EQ(found_in(q, text), r.lines)
        << r.query << " case " << r.match_case << " word " << r.whole_word << " regex " << r.regex;
  }
}

TEST(find_pattern, folds_case_beyond_ascii_and_counts_utf16_units) {
  // An emoji (two UTF-16 units) and an accented letter before the match.
  auto pattern = find_pattern::compile({"caf\xC3\xA9"});
  ASSERT_TRUE(pattern);
  find_matcher m(pattern.value());
  auto found = search_text(m, "\xF0\x9F\x98\x80 \xC3\xA9 CAF\xC3\x89!\n", 10);
  ASSERT_EQ(found.shown.size(), 1u);
  EXPECT_EQ(found.shown[0].marks, (std::vector<std::pair<std::size_t, std::size_t>>{{5, 9}}));
}

TEST(find_pattern, refuses_a_query_past_its_limit) {
  auto r = find_pattern::compile({std::string(k_query_limit + 1, 'a')});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.message(), k_long_query);
  EXPECT_TRUE(find_pattern::compile({std::string(k_query_limit, 'a')}));
}

TEST(search_text, shows_a_long_line_around_its_first_match_and_counts_every_line) {
  std::string long_line = std::string(1000, 'x') + " needle " + std::string(1000, 'y');
  std::string text = "needle\r\n" + long_line + "\nnone\nneedle needle";
  auto pattern = find_pattern::compile({"needle"});
  ASSERT_TRUE(pattern);
  find_matcher m(pattern.value());
  auto found = search_text(m, text, 2);
  EXPECT_EQ(found.lines, 3u);
  ASSERT_EQ(found.shown.size(), 2u);
  // The line ending's carriage return is no part of the line.
  EXPECT_EQ(found.shown[0].text, "needle");
  const auto& l = found.shown[1];
  EXPECT_EQ(l.line, 2u);
  EXPECT_GT(l.column, 0u);
  EXPECT_TRUE(l.tail);
  ASSERT_EQ(l.marks.size(), 1u);
  EXPECT_EQ(l.text.substr(l.marks[0].first, 6), "needle");
  // The column and the mark put together give the match's place in the line.
  EXPECT_EQ(l.column + l.marks[0].first, 1001u);
  EXPECT_LT(l.text.size(), 400u);
}

TEST(search_text, counts_every_match_beside_the_lines_that_hold_them) {
  struct row {
    find_query query;
    const char* text;
    std::size_t keep, lines, matches;
  };
  const row rows[] = {
      {{"cat"}, "cat cat cat\nno\ncat\n", 10, 2, 4},
      // Counted the same whether the lines are kept or only counted.
      {{"cat"}, "cat cat cat\nno\ncat\n", 0, 2, 4},
      {{"cat"}, "cat cat cat\nno\ncat\n", 1, 2, 4},
      {{"aa"}, "aaaaa\n", 10, 1, 2},  // matches do not overlap
      {{"a|b", true, false, true}, "ab\nb\n\nba", 10, 3, 5},
      // A match across lines counts on the line it starts on.
      {{"a\\nb", true, false, true}, "xa\nb a\nb", 10, 2, 2},
      {{"cat", false, true}, "cat concat cat", 10, 1, 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.query.text) + " / " + std::to_string(r.keep));
    auto pattern = find_pattern::compile(r.query);
    ASSERT_TRUE(pattern) << pattern.message();
    find_matcher m(pattern.value());
    auto found = search_text(m, r.text, r.keep);
    EXPECT_EQ(found.lines, r.lines);
    EXPECT_EQ(found.matches, r.matches);
    EXPECT_EQ(found.shown.size(), std::min(r.keep, r.lines));
  }
  // The kept lines carry every mark of theirs, however many lines are only counted.
  auto pattern = find_pattern::compile({"cat"});
  ASSERT_TRUE(pattern);
  find_matcher m(pattern.value());
  auto found = search_text(m, "cat cat cat\nno\ncat\n", 1);
  ASSERT_EQ(found.shown.size(), 1u);
  EXPECT_EQ(found.shown[0].marks,
            (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {4, 7}, {8, 11}}));
}

TEST(search_text, gives_up_a_document_where_the_pattern_takes_too_long) {
  auto pattern = find_pattern::compile({"(a|aa)+$", true, false, true});
  ASSERT_TRUE(pattern);
  find_matcher m(pattern.value());
  std::string text = "ok a\n" + std::string(5000, 'a') + "b\n";
  auto found = search_text(m, text, 10);
  ASSERT_TRUE(found.error);
  EXPECT_EQ(*found.error, k_too_costly);
}

TEST(search_text, stops_between_windows_once_told) {
  auto pattern = find_pattern::compile({"needle"});
  ASSERT_TRUE(pattern);
  find_matcher m(pattern.value());
  std::atomic<bool> stop{true};
  auto found = search_text(m, std::string(3 << 20, 'x') + "needle", 10, &stop);
  EXPECT_TRUE(found.stopped);
  EXPECT_EQ(found.lines, 0u);
}

TEST(folder_searches, a_new_search_stops_the_ones_before_it_and_a_stop_names_one) {
  folder_searches searches;
  auto first = searches.begin(1);
  EXPECT_FALSE(*first);
  auto second = searches.begin(2);
  EXPECT_TRUE(*first);
  EXPECT_FALSE(*second);
  // A stop for a search that is over, or another one, leaves this one alone.
  searches.stop(1);
  searches.stop(3);
  EXPECT_FALSE(*second);
  searches.stop(2);
  EXPECT_TRUE(*second);
  // An ended search is not stopped again by later ones.
  searches.end(first);
  *first = false;
  searches.begin(4);
  EXPECT_FALSE(*first);
}

class folder_find : public ::testing::Test {
 protected:
  // find_in_folder through the bridge: the answer, with its events in `events_`.
  test::answer find(const json& args) {
    auto a = test::call(bridge_, "find_in_folder", args.dump());
    events_.clear();
    for (const auto& [name, payload] : a.events) {
      EXPECT_EQ(name, "folder-find");
      events_.push_back(json::parse(payload));
    }
    return a;
  }
  // The documents of every batch, in the order sent.
  std::vector<json> docs() const {
    std::vector<json> out;
    for (const auto& e : events_)
      for (const auto& d : e["docs"]) out.push_back(d);
    return out;
  }
  json args(const std::string& query) const {
    return {{"folder", dir_.path()}, {"query", query}, {"search", 7}};
  }

  void SetUp() override { note_opened_folder(dir_.path()); }

  scratch dir_;
  scripted_dialogs dialogs_;
  command_bridge bridge_{host_commands(dialogs_)};
  std::vector<json> events_;
};

TEST_F(folder_find, sends_the_tree_documents_that_match_in_tree_order) {
  dir_.file("b.md", "one needle\n");
  dir_.file("A/z.txt", "needle\nno\nNEEDLE twice needle\n");
  dir_.file("A/plain.md", "nothing here\n");
  dir_.file("README", "needle in a file without an extension\n");
  // Not in the tree: another kind of file, hidden ones.
  dir_.file("picture.png", "needle");
  dir_.file(".hidden.md", "needle");
  dir_.file(".git/notes.md", "needle");
  auto a = find(args("needle"));
  ASSERT_TRUE(a.ok) << a.text;
  auto answer = json::parse(a.text);
  EXPECT_EQ(answer["search"], 7);
  EXPECT_EQ(answer["files"], 4);
  EXPECT_EQ(answer["matched"], 3);
  EXPECT_EQ(answer["lines"], 4);
  EXPECT_EQ(answer["shown"], 4);
  EXPECT_EQ(answer["more"], 0);
  EXPECT_EQ(answer["stopped"], false);
  EXPECT_FALSE(answer.contains("cut"));
  // The answer counts the batches sent before it, for the page to wait for.
  EXPECT_EQ(answer["batches"], events_.size());

  auto sent = docs();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0]["path"], dir_.at("A/z.txt"));
  EXPECT_EQ(sent[0]["name"], "z.txt");
  EXPECT_EQ(sent[0]["dir"], "A");
  EXPECT_EQ(sent[0]["count"], 2);
  EXPECT_EQ(sent[0]["matches"], 3);
  EXPECT_EQ(sent[0]["found"][0], json::parse(R"({"line":1,"column":0,"text":"needle",
                                                 "marks":[[0,6]]})"));
  EXPECT_EQ(sent[0]["found"][1]["line"], 3);
  EXPECT_EQ(sent[0]["found"][1]["marks"], json::parse("[[0,6],[13,19]]"));
  EXPECT_EQ(sent[1]["path"], dir_.at("b.md"));
  EXPECT_EQ(sent[1]["dir"], "");
  EXPECT_EQ(sent[1]["matches"], 1);
  EXPECT_EQ(sent[2]["path"], dir_.at("README"));
  // Every batch carries the search's id and the totals so far.
  for (const auto& e : events_) EXPECT_EQ(e["search"], 7);
  EXPECT_EQ(events_.back()["lines"], 4);
}

TEST_F(folder_find, shows_the_first_thousand_lines_and_counts_the_rest_exactly) {
  std::string many;
  for (int i = 0; i < 700; ++i) many += "match " + std::to_string(i) + "\n";
  dir_.file("1.md", many);
  dir_.file("2.md", many);
  dir_.file("3.md", "match\n");
  auto a = find(args("match"));
  ASSERT_TRUE(a.ok) << a.text;
  auto answer = json::parse(a.text);
  EXPECT_EQ(answer["lines"], 1401);
  EXPECT_EQ(answer["shown"], 1000);
  EXPECT_EQ(answer["more"], 401);
  EXPECT_EQ(answer["moreDocs"], 2);
  // Each document's lines, put back together from the batches they came in.
  std::vector<std::pair<std::string, std::vector<std::string>>> lines;
  for (const auto& d : docs()) {
    if (d.value("continued", false)) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back().first, d["name"]);
    } else {
      lines.push_back({d["name"], {}});
    }
    for (const auto& l : d["found"]) lines.back().second.push_back(l["text"]);
    EXPECT_EQ(d["count"], 700);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].second.size(), 700u);
  ASSERT_EQ(lines[1].second.size(), 300u);
  EXPECT_EQ(lines[1].second[299], "match 299");
  // No batch holds more lines than its bound.
  for (const auto& e : events_) {
    std::size_t n = 0;
    for (const auto& d : e["docs"]) n += d["found"].size();
    EXPECT_LE(n, folder_find_limits{}.batch_lines);
  }
}

TEST_F(folder_find, reports_documents_it_cannot_search_with_read_docs_refusals) {
  dir_.file("bad.md", "needle \xE9\n");
  dir_.fifo("pipe.md");
  dir_.sparse("huge.md", (off_t{256} << 20) + 1);
  dir_.file("good.md", "needle\n");
  auto a = find(args("needle"));
  ASSERT_TRUE(a.ok) << a.text;
  auto answer = json::parse(a.text);
  EXPECT_EQ(answer["failed"], 3);
  EXPECT_EQ(answer["matched"], 1);
  std::map<std::string, std::string> errors;
  for (const auto& d : docs())
    if (d.contains("error")) errors[d["name"]] = d["error"];
  EXPECT_EQ(errors, (std::map<std::string, std::string>{
                        {"bad.md", "not valid UTF-8"},
                        {"huge.md", "too large to open (256.0 MB)"},
                        {"pipe.md", "a named pipe (FIFO), not a regular file"}}));
}

TEST_F(folder_find, searches_unsaved_edits_instead_of_the_file) {
  std::string open = dir_.file("open.md", "old needle\n");
  dir_.file("other.md", "needle\n");
  auto request = args("needle");
  request["edits"] =
      json::array({{{"path", path_ref(open)}, {"text", "new text\nand a needle\n"}}});
  auto a = find(request);
  ASSERT_TRUE(a.ok) << a.text;
  auto sent = docs();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["name"], "open.md");
  EXPECT_EQ(sent[0]["found"][0]["line"], 2);
  EXPECT_EQ(sent[0]["found"][0]["text"], "and a needle");
  // Edits with nothing to find drop the document from the results.
  request["edits"][0]["text"] = "gone";
  a = find(request);
  ASSERT_TRUE(a.ok) << a.text;
  ASSERT_EQ(docs().size(), 1u);
  EXPECT_EQ(docs()[0]["name"], "other.md");
}

TEST_F(folder_find, counts_from_after_a_byte_order_mark_as_the_page_shows_the_text) {
  const std::string bom = "\xEF\xBB\xBF";
  std::string marked = dir_.file("marked.md", bom + "# A needle here\nneedle, needle\n");
  dir_.file("plain.md", "# A needle here\n");
  auto request = args("needle");
  auto a = find(request);
  ASSERT_TRUE(a.ok) << a.text;
  auto sent = docs();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["name"], "marked.md");
  // The first line as the page shows it: no mark, the match at the same place as without one.
  EXPECT_EQ(sent[0]["found"][0], json::parse(R"({"line":1,"column":0,"text":"# A needle here",
                                                 "marks":[[4,10]]})"));
  EXPECT_EQ(sent[0]["found"][0], sent[1]["found"][0]);
  EXPECT_EQ(sent[0]["found"][1]["line"], 2);
  // Its unsaved text is searched the same way, with the mark or without.
  for (const std::string& lead : {bom, std::string()}) {
    request["edits"] = json::array({{{"path", path_ref(marked)}, {"text", lead + "needle\n"}}});
    a = find(request);
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(docs()[0]["found"][0]["text"], "needle");
    EXPECT_EQ(docs()[0]["found"][0]["marks"], json::parse("[[0,6]]"));
  }
}

TEST_F(folder_find, refuses_what_it_must_not_search) {
  scratch elsewhere;
  elsewhere.file("a.md", "needle");
  struct row {
    json args;
    std::string message;
  };
  const row rows[] = {
      {{{"folder", elsewhere.path()}, {"query", "needle"}}, std::string(k_not_opened_folder)},
      {{{"query", "needle"}},
       "invalid args `folder` for command `find_in_folder`: command find_in_folder missing "
       "required key folder"},
      {{{"folder", dir_.path()}},
       "invalid args `query` for command `find_in_folder`: command find_in_folder missing "
       "required key query"},
      {{{"folder", dir_.path()}, {"query", "a"}, {"regex", "yes"}},
       "invalid args `regex` for command `find_in_folder`: invalid type: string \"yes\", "
       "expected a boolean"},
      {{{"folder", dir_.path()}, {"query", "a"}, {"search", -1}},
       "invalid args `search` for command `find_in_folder`: invalid type: integer `-1`, "
       "expected a whole number from 0"},
      {{{"folder", dir_.path()}, {"query", "a"}, {"edits", json::array({"x"})}},
       "invalid args `edits` for command `find_in_folder`: expected objects with a string path "
       "and a string text"},
      {{{"folder", dir_.path()}, {"query", "a"}, {"edits", json::array()}}, ""},
      {{{"folder", dir_.path()}, {"query", std::string(k_query_limit + 1, 'a')}},
       std::string(k_long_query)},
      {{{"folder", dir_.path()}, {"query", "[a"}, {"regex", true}},
       "missing terminating ] for character class at the end"},
  };
  for (const auto& r : rows) {
    auto a = find(r.args);
    if (r.message.empty()) {
      EXPECT_TRUE(a.ok) << a.text;
      continue;
    }
    EXPECT_FALSE(a.ok) << r.args.dump();
    EXPECT_EQ(a.text, r.message);
    EXPECT_TRUE(a.events.empty());
  }
  std::vector<json> too_many(9, {{"path", "/x"}, {"text", ""}});
  auto a = find({{"folder", dir_.path()}, {"query", "a"}, {"edits", too_many}});
  EXPECT_EQ(a.text,
            "invalid args `edits` for command `find_in_folder`: expected a list of at most 8 "
            "unsaved documents");
}

TEST_F(folder_find, a_folder_answered_by_pick_folder_may_be_searched) {
  scratch picked;
  picked.file("notes/a.md", "needle\n");
  dialogs_.answer(picked.at("notes"));
  ASSERT_TRUE(test::call(bridge_, "pick_folder", "{}").ok);
  auto a = find({{"folder", path_ref(picked.at("notes"))}, {"query", "needle"}});
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(json::parse(a.text)["matched"], 1);
}

TEST_F(folder_find, cancel_find_answers_null_and_refuses_a_bad_id) {
  auto a = test::call(bridge_, "cancel_find", R"({"search":4})");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, "null");
  a = test::call(bridge_, "cancel_find", R"({"search":"4"})");
  EXPECT_EQ(a.text,
            "invalid args `search` for command `cancel_find`: invalid type: string \"4\", "
            "expected a whole number from 0");
}

// Runs find_in_folder directly with `limits`, the batches gathered.
struct direct_run {
  std::vector<json> batches;
  json answer;
};

direct_run run_find(const std::string& folder, const std::string& query,
                    const std::atomic<bool>& stop, const folder_find_limits& limits) {
  direct_run out;
  auto r = find_in_folder(
      folder, {query}, {}, 1, stop, [&](std::string b) { out.batches.push_back(json::parse(b)); },
      limits);
  EXPECT_TRUE(r) << r.message();
  if (r) out.answer = json::parse(r.value());
  return out;
}

TEST(find_in_folder, stops_reading_once_stopped) {
  scratch dir;
  for (int i = 0; i < 200; ++i) dir.file("doc" + std::to_string(1000 + i) + ".md", "needle\n");
  std::atomic<bool> stop{false};
  std::mutex m;
  std::size_t reads = 0, after = 0;
  folder_find_limits limits;
  limits.threads = 4;
  limits.before_read = [&](const std::string&) {
    std::lock_guard<std::mutex> lock(m);
    if (stop) ++after;
    if (++reads == 20) stop = true;
  };
  auto r = run_find(dir.path(), "needle", stop, limits);
  EXPECT_EQ(r.answer["stopped"], true);
  EXPECT_LT(r.answer["files"].get<int>(), 200);
  // Only the workers that had already taken a document go on to read it.
  EXPECT_LE(after, limits.threads - 1);
}

TEST(find_in_folder, searches_again_a_document_that_kept_too_few_lines_while_it_waited) {
  scratch dir;
  dir.file("0.md", "none\n");
  for (int i = 1; i <= 9; ++i) dir.file(std::to_string(i) + ".md", "hit a\nhit b\nhit c\n");
  // The first document is read last, so every other result waits for it,
  // with room for only four of their lines.
  std::mutex m;
  std::condition_variable cv;
  std::set<std::string> read;
  folder_find_limits limits;
  limits.threads = 3;
  limits.held_lines = 4;
  limits.before_read = [&](const std::string& path) {
    std::unique_lock<std::mutex> lock(m);
    bool first = path.ends_with("/0.md") && !read.contains(path);
    read.insert(path);
    cv.notify_all();
    if (first) cv.wait(lock, [&] { return read.size() == 10; });
  };
  std::atomic<bool> stop{false};
  auto r = run_find(dir.path(), "hit", stop, limits);
  EXPECT_EQ(r.answer["shown"], 27);
  std::vector<std::string> names;
  for (const auto& b : r.batches)
    for (const auto& d : b["docs"]) {
      names.push_back(d["name"]);
      EXPECT_EQ(d["found"].size(), 3u) << d["name"];
      EXPECT_EQ(d["found"][2]["text"], "hit c");
    }
  EXPECT_EQ(names, (std::vector<std::string>{"1.md", "2.md", "3.md", "4.md", "5.md", "6.md", "7.md",
                                             "8.md", "9.md"}));
}

TEST(find_in_folder, keeps_within_the_trees_limits) {
  scratch dir;
  for (int i = 0; i < 10; ++i) dir.file("d" + std::to_string(i) + ".md", "needle\n");
  folder_find_limits limits;
  limits.scan.entries = 4;
  std::atomic<bool> stop{false};
  auto r = run_find(dir.path(), "needle", stop, limits);
  EXPECT_EQ(r.answer["files"], 4);
  EXPECT_EQ(r.answer["cut"], json::parse(R"(["entries"])"));
}

TEST(ivrel_bridge, runs_find_in_folder_and_prints_its_events) {
  scratch dir;
  dir.file("a.md", "a needle\n");
  auto r = test::run_cli(
      {"find_in_folder", json{{"folder", dir.path()}, {"query", "needle"}, {"search", 3}}.dump()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["matched"], 1);
  ASSERT_TRUE(r.err.starts_with("event folder-find {")) << r.err;
  auto batch = json::parse(r.err.substr(std::string("event folder-find ").size()));
  EXPECT_EQ(batch["search"], 3);
  EXPECT_EQ(batch["docs"][0]["found"][0]["text"], "a needle");
}

}  // namespace
}  // namespace ivrel
