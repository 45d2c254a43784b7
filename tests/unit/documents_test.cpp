// read_doc, save_doc and atomic_write on real folders, through the bridge.
#include "commands/documents.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "scripted_dialogs.h"

namespace ivrel {
namespace {

using nlohmann::json;
using test::answer;
using test::scratch;

class documents : public ::testing::Test {
 protected:
  answer read(const std::string& path) {
    return test::call(bridge_, "read_doc", json{{"path", path}}.dump());
  }
  answer save(const std::string& path, const std::string& content) {
    return test::call(bridge_, "save_doc", json{{"path", path}, {"content", content}}.dump());
  }

  scratch dir_;
  scripted_dialogs dialogs_;
  command_bridge bridge_{host_commands(dialogs_)};
};

TEST_F(documents, read_answers_the_text_unchanged) {
  const std::string texts[] = {
      "",
      "# Title\n\nplain\n",
      "\xEF\xBB\xBF# starts with a byte-order mark\n",
      "line one\r\nline two\r\n",
      "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80 \"quoted\" \\ \t tab",
      std::string("nul \0 inside", 12),
  };
  for (const auto& text : texts) {
    auto a = read(dir_.file("doc.md", text));
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(json::parse(a.text).get<std::string>(), text);
  }
}

TEST_F(documents, read_fails_with_the_exact_messages) {
  dir_.dir("folder");
  struct row {
    std::string path;
    std::string message;
  };
  const row rows[] = {
      {dir_.file("latin1.txt", "\xE9"), "not valid UTF-8"},
      {dir_.file("overlong.txt", "ok \xC0\xAF"), "not valid UTF-8"},
      {dir_.file("cut.txt", "ends in half a check mark \xE2\x9C"), "not valid UTF-8"},
      {dir_.file("surrogate.txt", "\xED\xA0\x80"), "not valid UTF-8"},
      {dir_.at("missing.md"), "No such file or directory (os error 2)"},
      {dir_.at("missing/inner.md"), "No such file or directory (os error 2)"},
      {dir_.at("folder"), "Is a directory (os error 21)"},
      {dir_.at("latin1.txt/x"), "Not a directory (os error 20)"},
      {dir_.at("a") + std::string(1, '\0') + "b", "file name contained an unexpected NUL byte"},
  };
  for (const auto& r : rows) {
    auto a = read(r.path);
    EXPECT_FALSE(a.ok) << r.path;
    EXPECT_EQ(a.text, r.message) << r.path;
  }
}

// A name that is not UTF-8 crosses to the page in its exact form; the page
// hands that back, and it names the same file.
TEST_F(documents, names_that_are_not_utf8_are_read_and_saved_through_their_exact_form) {
  const std::string nul(1, '\0');
  struct row {
    std::string bytes;  // the file, below the scratch folder
    std::string ref;    // its exact form, below the same
  };
  const row rows[] = {
      {"caf\xE9.md", "caf%E9.md"},
      {"d\xFF/in.md", "d%FF/in.md"},
      {"100%\xC3.txt", "100%25%C3.txt"},
  };
  for (const auto& r : rows) {
    const std::string file = dir_.file(r.bytes, "# before\n");
    const std::string ref = nul + dir_.path() + "/" + r.ref;
    auto a = read(ref);
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(json::parse(a.text), "# before\n");
    auto saved = save(ref, "# after\n");
    ASSERT_TRUE(saved.ok) << saved.text;
    EXPECT_EQ(test::slurp(file), "# after\n") << r.ref;
    EXPECT_TRUE(dir_.temp_files().empty());
  }
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"100%\xC3.txt", "caf\xE9.md", "d\xFF"}));
  // The text shown in its place names no file; a malformed form names none
  // either, and is refused as the NUL it starts with.
  EXPECT_EQ(read(dir_.at("caf\xEF\xBF\xBD.md")).text, "No such file or directory (os error 2)");
  for (const std::string& bad : {nul + dir_.at("caf%E.md"), nul + dir_.at("caf%zz.md")}) {
    EXPECT_EQ(read(bad).text, "file name contained an unexpected NUL byte");
    EXPECT_EQ(save(bad, "x").text, "file name contained an unexpected NUL byte");
  }
}

TEST_F(documents, read_checks_sequences_that_straddle_its_read_slices) {
  // Reads go in slices; a sequence cut by a slice edge must still be judged
  // whole, wherever the edge falls (every 64 KiB here covers any slice size
  // from 64 to 512 KiB) and whatever follows.
  const std::size_t step = std::size_t{64} << 10;
  for (std::size_t back = 0; back <= 4; ++back) {
    std::string text;
    for (int k = 1; k <= 8; ++k) {
      text.append(k * step - back - text.size(), 'a');
      text += "\xF0\x9F\x98\x80";
    }
    text.append(step, 'b');
    auto ok = read_doc(dir_.file("big.md", text));
    ASSERT_TRUE(ok) << back << ": " << ok.message();
    EXPECT_EQ(ok.value(), text);

    for (int k : {1, 2, 4, 8}) {
      std::string bad = text;
      bad[k * step - back] = '\xFF';
      auto r = read_doc(dir_.file("bad.md", bad));
      ASSERT_FALSE(r) << back << " at " << k;
      EXPECT_EQ(r.message(), "not valid UTF-8");
    }
  }
  std::string cut(8 * step, 'c');
  cut += "\xF0\x9F\x98";
  auto r = read_doc(dir_.file("cut.md", cut));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.message(), "not valid UTF-8");
}

TEST_F(documents, read_takes_files_that_report_no_size) {
  auto r = read_doc("/proc/self/status");
  ASSERT_TRUE(r) << r.message();
  EXPECT_EQ(r.value().rfind("Name:", 0), 0u);
}

TEST_F(documents, save_writes_exactly_the_text_and_leaves_no_temporary_file) {
  const std::string texts[] = {"", "new text\n",
                               "\xEF\xBB\xBF"
                               "bom\r\ncrlf\r\n",
                               std::string(3u << 20, 'z')};
  for (const auto& text : texts) {
    auto path = dir_.at("doc.md");
    auto a = save(path, text);
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(a.text, "null");
    EXPECT_EQ(test::slurp(path), text);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"doc.md"});
  }
}

TEST_F(documents, a_read_then_save_keeps_byte_order_mark_and_line_endings) {
  const std::string original = "\xEF\xBB\xBF# T\r\n\r\nbody\r\n";
  auto path = dir_.file("doc.md", original);
  auto text = read(path);
  ASSERT_TRUE(text.ok);
  ASSERT_TRUE(save(path, json::parse(text.text).get<std::string>()).ok);
  EXPECT_EQ(test::slurp(path), original);
}

TEST_F(documents, save_failures_answer_the_exact_message_and_change_nothing) {
  dir_.file("folder/inside.md", "kept");
  dir_.link("loop-b", "loop-a");
  dir_.link("loop-a", "loop-b");
  struct row {
    std::string path;
    std::string message;
  };
  const row rows[] = {
      {"/", "no parent directory"},
      {"", "no parent directory"},
      {dir_.at("missing/doc.md"), "No such file or directory (os error 2)"},
      {dir_.at("folder"), "Is a directory (os error 21)"},
      {dir_.at("folder/inside.md/x"), "Not a directory (os error 20)"},
      {dir_.at("loop-a"), "Too many levels of symbolic links (os error 40)"},
      {dir_.at("doc") + std::string(1, '\0') + ".md", "file name contained an unexpected NUL byte"},
  };
  const auto before = dir_.names();
  for (const auto& r : rows) {
    auto a = save(r.path, "new");
    EXPECT_FALSE(a.ok) << r.path;
    EXPECT_EQ(a.text, r.message) << r.path;
    EXPECT_EQ(dir_.names(), before) << r.path;
    EXPECT_EQ(dir_.names("folder"), std::vector<std::string>{"inside.md"});
    EXPECT_EQ(dir_.read("folder/inside.md"), "kept");
    EXPECT_TRUE(dir_.temp_files().empty()) << r.path;
  }
}

TEST_F(documents, a_failed_write_removes_its_temporary_file_and_keeps_the_old_document) {
  auto path = dir_.file("doc.md", "old");
  // A file-size limit makes the write itself fail partway.
  auto said = test::in_child(
      [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto r = save_doc(path, std::string(5000, 'n'));
        return r ? std::string("saved") : r.message();
      },
      false);
  EXPECT_EQ(said, "File too large (os error 27)");
  EXPECT_EQ(dir_.read("doc.md"), "old");
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"doc.md"});
}

TEST_F(documents, permission_checks_apply_to_the_folder_of_the_real_document) {
  // As nobody: "locked" may not be written, "open" may; a link in "locked"
  // to a document in "open" is saved beside the real document.
  auto locked = dir_.dir("locked");
  auto open = dir_.dir("open");
  dir_.file("locked/doc.md", "locked text");
  dir_.file("open/real.md", "old");
  dir_.link("../open/real.md", "locked/link.md");
  chmod(dir_.at("locked/doc.md").c_str(), 0666);
  chmod(dir_.at("open/real.md").c_str(), 0666);
  chmod(open.c_str(), 0777);
  chmod(locked.c_str(), 0555);
  auto said = test::in_child(
      [&] {
        std::string out;
        for (const char* name : {"locked/new.md", "locked/doc.md", "locked/link.md"}) {
          auto r = save_doc(dir_.at(name), "new");
          out += std::string(name) + ": " + (r ? "saved" : r.message()) + "\n";
        }
        return out;
      },
      true);
  EXPECT_EQ(said,
            "locked/new.md: Permission denied (os error 13)\n"
            "locked/doc.md: Permission denied (os error 13)\n"
            "locked/link.md: saved\n");
  EXPECT_EQ(dir_.names("locked"), (std::vector<std::string>{"doc.md", "link.md"}));
  EXPECT_EQ(dir_.read("locked/doc.md"), "locked text");
  EXPECT_EQ(dir_.read("open/real.md"), "new");
  EXPECT_TRUE(test::is_link(dir_.at("locked/link.md")));
  EXPECT_TRUE(dir_.temp_files().empty());
}

TEST_F(documents, save_keeps_the_permission_bits_of_an_existing_file) {
  for (mode_t mode : {0600, 0640, 0444, 0755}) {
    auto path = dir_.file("doc.md", "old");
    chmod(path.c_str(), mode);
    ASSERT_TRUE(save(path, "new").ok);
    EXPECT_EQ(test::mode_of(path), mode) << std::oct << mode;
    EXPECT_EQ(test::slurp(path), "new");
  }
  mode_t mask = umask(0);
  umask(mask);
  auto fresh = dir_.at("fresh.md");
  ASSERT_TRUE(save(fresh, "x").ok);
  EXPECT_EQ(test::mode_of(fresh), 0666 & ~mask);
}

TEST_F(documents, save_through_links_writes_the_real_document_and_keeps_the_links) {
  dir_.file("real/doc.md", "old");
  dir_.link("../real/doc.md", "a/relative.md");
  dir_.link(dir_.at("real/doc.md"), "a/absolute.md");
  // A chain: b/one -> ../a/relative.md -> ../real/doc.md.
  dir_.link("../a/relative.md", "b/one.md");
  dir_.link("one.md", "b/two.md");
  dir_.link("../real/new.md", "a/dangling.md");
  int n = 0;
  for (const char* link : {"a/relative.md", "a/absolute.md", "b/one.md", "b/two.md"}) {
    std::string text = "version " + std::to_string(++n);
    ASSERT_TRUE(save(dir_.at(link), text).ok) << link;
    EXPECT_EQ(dir_.read("real/doc.md"), text) << link;
  }
  ASSERT_TRUE(save(dir_.at("a/dangling.md"), "created").ok);
  EXPECT_EQ(dir_.read("real/new.md"), "created");
  for (const char* link :
       {"a/relative.md", "a/absolute.md", "b/one.md", "b/two.md", "a/dangling.md"})
    EXPECT_TRUE(test::is_link(dir_.at(link))) << link;
  EXPECT_EQ(dir_.names("real"), (std::vector<std::string>{"doc.md", "new.md"}));
  EXPECT_TRUE(dir_.temp_files().empty());
}

TEST_F(documents, save_never_writes_through_a_file_or_link_at_a_temporary_name) {
  // Another user's links (and a file) at the names this process would take
  // next; the save must step past them all.
  auto victim = dir_.file("victim.txt", "untouched");
  const std::string prefix = ".ivrel-tmp-" + std::to_string(getpid()) + "-";
  for (int i = 0; i < 4096; ++i) {
    if (i == 3)
      dir_.file(prefix + "3", "planted file");
    else
      dir_.link(victim, prefix + std::to_string(i));
  }
  auto path = dir_.at("doc.md");
  ASSERT_TRUE(save(path, "mine").ok);
  EXPECT_EQ(test::slurp(path), "mine");
  EXPECT_EQ(dir_.read("victim.txt"), "untouched");
  EXPECT_EQ(dir_.read(prefix + "3"), "planted file");
  EXPECT_EQ(dir_.names().size(), 4096u + 2);
  for (int i : {0, 1, 2, 4, 4095}) EXPECT_TRUE(test::is_link(dir_.at(prefix + std::to_string(i))));
}

TEST_F(documents, two_saves_into_one_folder_at_once_both_land_whole) {
  for (int round = 0; round < 40; ++round) {
    std::string a(70000 + round, 'a'), b(90000 + round, 'b');
    auto answers = test::call_together(
        bridge_, {{"save_doc", json{{"path", dir_.at("a.md")}, {"content", a}}.dump()},
                  {"save_doc", json{{"path", dir_.at("b.md")}, {"content", b}}.dump()}});
    ASSERT_TRUE(answers[0].ok && answers[1].ok) << answers[0].text << answers[1].text;
    ASSERT_EQ(dir_.read("a.md"), a);
    ASSERT_EQ(dir_.read("b.md"), b);
  }
  // Many writers, some on the same document: each save lands whole.
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(save_doc(dir_.at("own" + std::to_string(t) + ".md"), std::string(50000, 'o')));
        ASSERT_TRUE(save_doc(dir_.at("shared.md"), std::string(60000, static_cast<char>('0' + t))));
      }
    });
  for (auto& w : writers) w.join();
  auto shared = dir_.read("shared.md");
  ASSERT_EQ(shared.size(), 60000u);
  EXPECT_EQ(shared, std::string(60000, shared[0]));
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"a.md", "b.md", "own0.md", "own1.md", "own2.md",
                                                    "own3.md", "shared.md"}));
}

}  // namespace
}  // namespace ivrel
