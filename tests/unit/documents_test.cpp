// read_doc, save_doc and atomic_write on real folders, through the bridge.
#include "commands/documents.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <latch>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "commands/paths.h"
#include "commands/save_hooks.h"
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

  void TearDown() override { detail::hooks() = {}; }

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

TEST_F(documents, read_refuses_what_is_no_document_at_once) {
  // None of these may be read: a pipe would wait for a writer for ever,
  // the devices never end, and the window cannot take over 256 MiB. A read
  // that waited or went on would hold the test until its time-out.
  dir_.fifo("pipe.md");
  struct row {
    std::string path;
    std::string message;
  };
  const row rows[] = {
      {dir_.at("pipe.md"), "a named pipe (FIFO), not a regular file"},
      {dir_.link("pipe.md", "link-to-pipe.md"), "a named pipe (FIFO), not a regular file"},
      {"/dev/zero", "a character device, not a regular file"},
      {"/dev/urandom", "a character device, not a regular file"},
      {dir_.socket("socket.md"), "a socket, not a regular file"},
      {dir_.dir("folder.md"), "Is a directory (os error 21)"},
      {dir_.sparse("limit.md", k_read_limit + 1), "too large to open (256.0 MB)"},
      {dir_.sparse("huge.md", off_t{1288490189}), "too large to open (1.2 GB)"},
      // Under the limit, but every zero byte takes six in the answer.
      {dir_.sparse("zeros.md", off_t{90} << 20), "too large to open (90.0 MB)"},
  };
  for (const auto& r : rows) {
    auto a = read(r.path);
    EXPECT_FALSE(a.ok) << r.path;
    EXPECT_EQ(a.text, r.message) << r.path;
  }
}

TEST_F(documents, read_takes_a_document_up_to_the_limit_and_caps_files_that_report_no_size) {
  auto at_limit = dir_.file("at.md", std::string(1000, 'a'));
  auto r = read_doc(at_limit, 1000);
  ASSERT_TRUE(r) << r.message();
  EXPECT_EQ(r.value().size(), 1000u);
  auto over = read_doc(dir_.file("over.md", std::string(1001, 'a')), 1000);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.message(), "too large to open (1001 B)");
  // Reports a size of 0 and gives zeros for every page of the address space.
  auto proc = read_doc("/proc/self/pagemap", std::uint64_t{1} << 20);
  ASSERT_FALSE(proc);
  EXPECT_EQ(proc.message(), "too large to open (more than 1.0 MB)");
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
  dir_.fifo("pipe.md");
  dir_.link("pipe.md", "link-to-pipe.md");
  dir_.socket("socket.md");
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
      {dir_.at("pipe.md"), "a named pipe (FIFO), not a regular file"},
      {dir_.at("link-to-pipe.md"), "a named pipe (FIFO), not a regular file"},
      {dir_.at("socket.md"), "a socket, not a regular file"},
      {"/dev/null", "a character device, not a regular file"},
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
  struct stat st;
  ASSERT_EQ(lstat(dir_.at("pipe.md").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(documents, a_failed_write_removes_its_temporary_file_and_keeps_the_old_document) {
  // Replaced through a temporary file, and written in place (a hard link)
  // where the old text is put back from the backup.
  for (bool in_place : {false, true}) {
    scratch dir;
    auto path = dir.file("doc.md", "old");
    if (in_place) {
      ASSERT_EQ(link(path.c_str(), dir.at("link.md").c_str()), 0);
    }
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
    EXPECT_EQ(dir.read("doc.md"), "old");
    EXPECT_EQ(dir.names(), in_place ? (std::vector<std::string>{"doc.md", "link.md"})
                                    : std::vector<std::string>{"doc.md"});
  }
}

TEST_F(documents, permission_checks_apply_to_the_folder_of_the_real_document) {
  // As nobody: "locked" takes no new files, "open" does; a writable document
  // in "locked" is written in place (its backup going to the backup
  // folder), a link in "locked" to a document in "open" is saved beside
  // the real document.
  auto locked = dir_.dir("locked");
  auto open = dir_.dir("open");
  auto backups = dir_.dir("backups");
  dir_.file("locked/doc.md", "locked text");
  dir_.file("open/real.md", "old");
  dir_.link("../open/real.md", "locked/link.md");
  chmod(dir_.at("locked/doc.md").c_str(), 0666);
  chmod(dir_.at("open/real.md").c_str(), 0666);
  chmod(open.c_str(), 0777);
  chmod(backups.c_str(), 0777);
  chmod(locked.c_str(), 0555);
  detail::hooks().backup_dir = backups;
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
            "locked/doc.md: saved\n"
            "locked/link.md: saved\n");
  EXPECT_EQ(dir_.names("locked"), (std::vector<std::string>{"doc.md", "link.md"}));
  EXPECT_EQ(dir_.read("locked/doc.md"), "new");
  EXPECT_EQ(dir_.read("open/real.md"), "new");
  EXPECT_TRUE(test::is_link(dir_.at("locked/link.md")));
  EXPECT_TRUE(dir_.names("backups").empty());
  EXPECT_TRUE(dir_.temp_files().empty());
}

TEST_F(documents, save_keeps_the_mode_bits_of_an_existing_file) {
  struct row {
    mode_t mode;
    bool write_read_only;  // needed where no write bit is set
  };
  const row rows[] = {{0600, false},  {0640, false},  {0755, false}, {04755, false},
                      {02755, false}, {06750, false}, {0444, true},  {04555, true}};
  for (const auto& r : rows) {
    auto path = dir_.file("doc.md", "old");
    chmod(path.c_str(), r.mode);
    auto a = test::call(
        bridge_, "save_doc",
        json{{"path", path}, {"content", "new"}, {"write_read_only", r.write_read_only}}.dump());
    ASSERT_TRUE(a.ok) << std::oct << r.mode << ": " << a.text;
    EXPECT_EQ(test::mode_of(path), r.mode) << std::oct << r.mode;
    EXPECT_EQ(test::slurp(path), "new");
  }
  mode_t mask = umask(0);
  umask(mask);
  auto fresh = dir_.at("fresh.md");
  ASSERT_TRUE(save(fresh, "x").ok);
  EXPECT_EQ(test::mode_of(fresh), 0666 & ~mask);
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"doc.md", "fresh.md"}));
}

// What another user gets opening `path` for reading: "opened" or the error.
std::string others_open(const std::string& path) {
  return test::in_child(
      [&] {
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return std::string(std::strerror(errno));
        close(fd);
        return std::string("opened");
      },
      true);
}

TEST_F(documents, save_files_are_private_until_they_take_the_documents_mode) {
  // Each step of the temporary file (a replace) and of the backup (an
  // in-place write, for a hard-linked document), with and without nameless
  // files, under the usual file-creation mask and under none.
  const bool as_root = geteuid() == 0;
  int probe = open(dir_.path().c_str(), O_TMPFILE | O_RDWR, 0600);
  const bool nameless_here = probe >= 0;
  if (probe >= 0) close(probe);
  struct row {
    std::optional<mode_t> mode;  // none: a new document
    bool in_place;
  };
  const row rows[] = {{0600, false},         {0644, false}, {0640, false},
                      {std::nullopt, false}, {0600, true},  {0644, true}};
  struct seen {
    detail::save_step step;
    mode_t mode;
    std::string path;
    std::string others;  // what another user's open gave, for a named file
  };
  enum class files { nameless, nameless_unnamable, named };
  for (mode_t mask : {mode_t{022}, mode_t{0}}) {
    for (files kind : {files::nameless, files::nameless_unnamable, files::named}) {
      const bool nameless = kind != files::named;
      for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << std::oct << r.mode.value_or(0) << " mask " << mask
                     << (r.in_place ? " in place" : " replace")
                     << (nameless ? "" : ", no nameless files")
                     << (kind == files::nameless_unnamable ? ", none can be named" : ""));
        scratch dir;
        auto path = dir.at("doc.md");
        if (r.mode) {
          dir.file("doc.md", "old private text");
          chmod(path.c_str(), *r.mode);
        }
        if (r.in_place) {
          ASSERT_EQ(link(path.c_str(), dir.at("link.md").c_str()), 0);
        }
        std::vector<seen> steps;
        mode_t temp_mode_at_replace = 0;
        detail::hooks().refuse_nameless = !nameless;
        detail::hooks().refuse_naming_nameless = kind == files::nameless_unnamable;
        detail::hooks().at_step = [&](detail::save_step step, int fd, const std::string& at) {
          struct stat st;
          ASSERT_EQ(fstat(fd, &st), 0);
          steps.push_back({step, st.st_mode & 07777, at,
                           as_root && !at.empty() ? others_open(at) : std::string()});
        };
        detail::hooks().before_replace = [&] {
          temp_mode_at_replace = test::mode_of(steps.back().path);
        };
        const mode_t old_mask = umask(mask);
        auto saved = save_doc(path, "new private text");
        umask(old_mask);
        detail::hooks() = {};
        ASSERT_TRUE(saved) << saved.message();

        using step = detail::save_step;
        const std::vector<step> expected =
            r.in_place
                ? std::vector<step>{step::backup_made, step::backup_filled, step::backup_named}
                : std::vector<step>{step::temp_made, step::temp_filled, step::temp_named};
        ASSERT_EQ(steps.size(), expected.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
          const auto& s = steps[i];
          SCOPED_TRACE(::testing::Message() << "step " << i);
          EXPECT_EQ(s.step, expected[i]);
          EXPECT_EQ(s.mode, 0600u) << std::oct << s.mode;
          const bool named = i == 2 || !(nameless && nameless_here);
          EXPECT_EQ(!s.path.empty(), named) << s.path;
          if (!s.path.empty() && as_root) {
            EXPECT_EQ(s.others, "Permission denied");
          }
        }
        EXPECT_TRUE(last_component(steps[2].path)
                        .starts_with(r.in_place ? ".ivrel-backup-" : ".ivrel-tmp-"))
            << steps[2].path;
        const mode_t want = r.mode.value_or(0666 & ~mask);
        if (!r.in_place) {
          EXPECT_EQ(temp_mode_at_replace, want) << std::oct << temp_mode_at_replace;
        }
        EXPECT_EQ(test::mode_of(path), want);
        EXPECT_EQ(dir.read("doc.md"), "new private text");
        EXPECT_EQ(dir.names(), r.in_place ? (std::vector<std::string>{"doc.md", "link.md"})
                                          : std::vector<std::string>{"doc.md"});
      }
    }
  }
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

ino_t inode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string version(const std::string& path) {
  auto v = doc_version(path);
  return v && v.value() ? *v.value() : std::string();
}

// Writes `text` into the file at `path` itself, as an editor that saves in
// place does.
void write_over(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Replaces the file at `path` by renaming a new one onto it.
void replace_by_rename(const std::string& path, const std::string& text) {
  std::ofstream(path + ".side", std::ios::binary) << text;
  std::rename((path + ".side").c_str(), path.c_str());
}

TEST_F(documents, save_keeps_every_hard_link_on_the_written_text) {
  auto path = dir_.file("doc.md", "old");
  auto other = dir_.dir("elsewhere") + "/other-name.md";
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  const ino_t inode = inode_of(path);
  ASSERT_TRUE(save(path, "new through one name").ok);
  EXPECT_EQ(test::slurp(other), "new through one name");
  ASSERT_TRUE(save(other, "newer through the other").ok);
  EXPECT_EQ(test::slurp(path), "newer through the other");
  EXPECT_EQ(inode_of(path), inode);
  EXPECT_EQ(inode_of(other), inode);
  // The backup of each in-place write is gone once the write is complete.
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"doc.md", "elsewhere"}));
  EXPECT_EQ(dir_.names("elsewhere"), std::vector<std::string>{"other-name.md"});
}

TEST_F(documents, save_keeps_the_owner_and_group) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner takes root";
  auto path = dir_.file("doc.md", "old");
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  chmod(path.c_str(), 0664);
  ASSERT_TRUE(save(path, "new").ok);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(test::slurp(path), "new");

  // Nobody cannot give a new file root as its owner: root's document, which
  // nobody may write, is written in place and stays root's.
  auto shared = dir_.dir("shared");
  chmod(shared.c_str(), 0777);
  auto roots = dir_.file("shared/root-owned.md", "old");
  chmod(roots.c_str(), 0666);
  auto said = test::in_child(
      [&] {
        auto r = save_doc(roots, "written by nobody");
        return r ? std::string("saved") : r.message();
      },
      true);
  EXPECT_EQ(said, "saved");
  ASSERT_EQ(stat(roots.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(test::slurp(roots), "written by nobody");
  EXPECT_EQ(dir_.names("shared"), std::vector<std::string>{"root-owned.md"});
}

// A POSIX access list as the kernel stores it in system.posix_acl_access.
std::string access_list(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string out;
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(2, 4);  // version
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return out;
}

std::string xattr(const std::string& path, const char* name) {
  char value[256];
  ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(n));
}

TEST_F(documents, save_keeps_extended_attributes_and_access_lists_and_adds_none) {
  auto path = dir_.file("doc.md", "old");
  if (setxattr(path.c_str(), "user.origin", "kept", 4, 0) != 0)
    GTEST_SKIP() << "the temporary folder takes no user attributes: " << std::strerror(errno);
  constexpr std::uint32_t k_any = 0xFFFFFFFF;
  // Owner rw, user 65534 rw, group r, mask rw, others r.
  const std::string acl = access_list(
      {{0x01, 6, k_any}, {0x02, 6, 65534}, {0x04, 4, k_any}, {0x10, 6, k_any}, {0x20, 4, k_any}});
  if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the temporary folder takes no access lists: " << std::strerror(errno);
  const mode_t mode = test::mode_of(path);
  const std::string stored = xattr(path, "system.posix_acl_access");

  // New files in the folder now inherit a default list; the document has
  // none of its own beyond the one above, and must not gain one.
  auto plain = dir_.file("plain.md", "old");
  const std::string defaults = access_list(
      {{0x01, 7, k_any}, {0x04, 5, k_any}, {0x08, 7, 65534}, {0x10, 7, k_any}, {0x20, 0, k_any}});
  ASSERT_EQ(setxattr(dir_.path().c_str(), "system.posix_acl_default", defaults.data(),
                     defaults.size(), 0),
            0)
      << std::strerror(errno);
  const mode_t plain_mode = test::mode_of(plain);

  ASSERT_TRUE(save(path, "new").ok);
  ASSERT_TRUE(save(plain, "new").ok);
  EXPECT_EQ(xattr(path, "user.origin"), "kept");
  EXPECT_EQ(xattr(path, "system.posix_acl_access"), stored);
  EXPECT_EQ(test::mode_of(path), mode);
  EXPECT_EQ(xattr(plain, "system.posix_acl_access"), "<none>");
  EXPECT_EQ(test::mode_of(plain), plain_mode);
  EXPECT_EQ(test::slurp(path), "new");
}

TEST_F(documents, a_read_only_document_is_refused_until_the_user_agrees) {
  auto path = dir_.file("doc.md", "old");
  chmod(path.c_str(), 0444);
  auto refused = save(path, "new");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "the file is read-only");
  EXPECT_EQ(refused.text, k_read_only);
  EXPECT_EQ(test::slurp(path), "old");

  auto agreed = test::call(
      bridge_, "save_doc",
      json{{"path", path}, {"content", "new"}, {"write_read_only", true}, {"expect", version(path)}}
          .dump());
  ASSERT_TRUE(agreed.ok) << agreed.text;
  EXPECT_EQ(json::parse(agreed.text).get<std::string>(), version(path));
  EXPECT_EQ(test::slurp(path), "new");
  EXPECT_EQ(test::mode_of(path), 0444u);
}

TEST_F(documents, for_another_user_read_only_is_what_that_user_may_not_write) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as nobody on root's files takes root";
  // As nobody, root's document is read-only whatever its bits; agreeing
  // cannot give nobody a write the system denies.
  auto shared = dir_.dir("shared");
  chmod(shared.c_str(), 0777);
  auto roots = dir_.file("shared/root-owned.md", "root's");
  chmod(roots.c_str(), 0644);
  auto said = test::in_child(
      [&] {
        auto plain = save_doc(roots, "nobody's");
        save_options agree;
        agree.write_read_only = true;
        auto forced = save_doc(roots, "nobody's", agree);
        return (plain ? "saved" : plain.message()) + " / " + (forced ? "saved" : forced.message());
      },
      true);
  EXPECT_EQ(said, "the file is read-only / Permission denied (os error 13)");
  EXPECT_EQ(test::slurp(roots), "root's");

  // Nobody's own read-only document with a second name, written in place.
  auto owned = dir_.file("shared/nobodys.md", "old");
  ASSERT_EQ(link(owned.c_str(), dir_.at("shared/second-name.md").c_str()), 0);
  ASSERT_EQ(chown(owned.c_str(), 65534, 65534), 0);
  chmod(owned.c_str(), 0444);
  said = test::in_child(
      [&] {
        save_options agree;
        agree.write_read_only = true;
        auto r = save_doc(owned, "new", agree);
        return r ? std::string("saved") : r.message();
      },
      true);
  EXPECT_EQ(said, "saved");
  EXPECT_EQ(dir_.read("shared/second-name.md"), "new");
  EXPECT_EQ(test::mode_of(owned), 0444u);
  EXPECT_EQ(dir_.names("shared"),
            (std::vector<std::string>{"nobodys.md", "root-owned.md", "second-name.md"}));
}

TEST_F(documents, writes_in_place_where_the_folder_refuses_a_replace) {
  // As nobody, a writable document of root's: in a folder that takes no
  // new files (backup to the backup folder), in a sticky folder (backup
  // beside it), and with nowhere to put a backup (refused).
  struct row {
    const char* folder;
    mode_t folder_mode;
    mode_t backup_mode;
    const char* said;
    const char* text;
  };
  if (geteuid() != 0) GTEST_SKIP() << "acting as nobody on root's files takes root";
  const row rows[] = {
      {"locked", 0555, 0777, "saved", "new"},
      {"sticky", 01777, 0755, "saved", "new"},
      {"nowhere", 0555, 0755,
       "cannot write in place without a backup: Permission denied (os error 13)", "old"},
  };
  for (const auto& r : rows) {
    auto folder = dir_.dir(r.folder);
    auto backups = dir_.dir(std::string(r.folder) + "-backups");
    auto path = dir_.file(std::string(r.folder) + "/doc.md", "old");
    chmod(path.c_str(), 0666);
    chmod(folder.c_str(), r.folder_mode);
    chmod(backups.c_str(), r.backup_mode);
    detail::hooks().backup_dir = backups;
    auto said = test::in_child(
        [&] {
          auto s = save_doc(path, "new");
          return s ? std::string("saved") : s.message();
        },
        true);
    EXPECT_EQ(said, r.said) << r.folder;
    EXPECT_EQ(test::slurp(path), r.text) << r.folder;
    EXPECT_EQ(dir_.names(r.folder), std::vector<std::string>{"doc.md"}) << r.folder;
    EXPECT_TRUE(dir_.names(std::string(r.folder) + "-backups").empty()) << r.folder;
  }
}

TEST_F(documents, of_saves_expecting_one_version_at_once_exactly_one_lands) {
  // Threads of this process, and processes of their own (which no lock of
  // this process orders), all saving over the same version.
  constexpr int k_writers = 4;
  for (bool processes : {false, true}) {
    for (int round = 0; round < 10; ++round) {
      auto path = dir_.file("doc.md", "original");
      const std::string expect = version(path);
      std::vector<std::string> said(k_writers);
      auto save_as = [&](int w) {
        save_options options;
        options.expect = expect;
        auto r = save_doc(path, "writer " + std::to_string(w), options);
        return r ? std::string("saved") : r.message();
      };
      if (processes) {
        std::vector<std::thread> forks;
        for (int w = 0; w < k_writers; ++w)
          forks.emplace_back(
              [&, w] { said[w] = test::in_child([&] { return save_as(w); }, false); });
        for (auto& f : forks) f.join();
      } else {
        std::latch start(k_writers);
        std::vector<std::thread> threads;
        for (int w = 0; w < k_writers; ++w)
          threads.emplace_back([&, w] {
            start.arrive_and_wait();
            said[w] = save_as(w);
          });
        for (auto& t : threads) t.join();
      }
      int landed = -1;
      for (int w = 0; w < k_writers; ++w) {
        if (said[w] == "saved") {
          EXPECT_EQ(landed, -1) << "two saves over one version landed";
          landed = w;
        } else {
          EXPECT_EQ(said[w], "changed on disk since it was opened");
        }
      }
      ASSERT_NE(landed, -1) << (processes ? "processes" : "threads");
      EXPECT_EQ(dir_.read("doc.md"), "writer " + std::to_string(landed));
      EXPECT_EQ(dir_.names(), std::vector<std::string>{"doc.md"});
    }
  }
}

TEST_F(documents, an_outside_write_landing_just_before_the_replace_is_caught) {
  // The other program writes after the save's first look, when the new
  // text is already complete beside the document: by exchanging names, and
  // on a file system that cannot (look, then rename).
  struct row {
    const char* how;
    bool missing;  // the document was removed after the page read it
    std::function<void(const std::string&)> write;
  };
  const row rows[] = {
      {"rewrite in place", false, [](const std::string& p) { write_over(p, "theirs"); }},
      {"replace by rename", false, [](const std::string& p) { replace_by_rename(p, "theirs"); }},
      {"create again", true, [](const std::string& p) { write_over(p, "theirs"); }},
  };
  for (bool exchange : {true, false}) {
    for (const auto& r : rows) {
      auto path = dir_.file("doc.md", "as read");
      const std::string expect = version(path);
      if (r.missing) unlink(path.c_str());
      detail::hooks().refuse_exchange = !exchange;
      detail::hooks().before_replace = [&] { r.write(path); };
      save_options options;
      options.expect = expect;
      auto saved = save_doc(path, "mine", options);
      detail::hooks().before_replace = nullptr;
      ASSERT_FALSE(saved) << r.how << (exchange ? "" : ", no exchange");
      EXPECT_EQ(saved.message(), "changed on disk since it was opened");
      EXPECT_EQ(dir_.read("doc.md"), "theirs") << r.how;
      EXPECT_EQ(dir_.names(), std::vector<std::string>{"doc.md"}) << r.how;

      // With nobody else writing, the same save lands and answers the version.
      options.expect = version(path);
      auto again = save_doc(path, "mine", options);
      ASSERT_TRUE(again) << again.message();
      EXPECT_EQ(again.value(), version(path));
      EXPECT_EQ(dir_.read("doc.md"), "mine");
    }
  }
}

TEST_F(documents, a_save_removes_the_temporary_files_of_ended_processes_only) {
  const std::string dead = ".ivrel-tmp-" + std::to_string(test::ended_pid());
  const std::string live = ".ivrel-tmp-" + std::to_string(getppid());
  dir_.file(dead + "-0", "left by a killed save");
  dir_.file(dead + "-17", "left by a killed save");
  dir_.file(dead, "left by an older build");
  dir_.file(live + "-0", "being written");
  dir_.dir(dead + "-1");
  dir_.link("doc.md", dead + "-2");
  dir_.fifo(dead + "-3");
  dir_.file(dead + "-x", "not a temporary name");
  std::vector<std::string> kept = {live + "-0", dead + "-1", dead + "-2",
                                   dead + "-3", dead + "-x", "doc.md"};
  if (geteuid() == 0) {
    auto others = dir_.file(dead + "-4", "another user's");
    ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
    kept.push_back(dead + "-4");
  }
  ASSERT_TRUE(save(dir_.at("doc.md"), "text").ok);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(dir_.names(), kept);
}

TEST_F(documents, an_in_place_save_removes_only_backups_the_document_still_matches) {
  // Backups left by killed in-place saves: one the document still matches
  // (the save ended before touching it) goes; one that may be the only
  // whole copy, a live process's, and another document's stay.
  auto path = dir_.file("doc.md", "current text");
  ASSERT_EQ(link(path.c_str(), dir_.at("link.md").c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  const std::string dead = std::to_string(test::ended_pid());
  const std::string live = std::to_string(getppid());
  const std::string mine = std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
  const std::string other = std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino + 1);
  dir_.file(".ivrel-backup-" + dead + "-0-" + mine + "-doc.md", "current text");
  dir_.file(".ivrel-backup-" + dead + "-1-" + mine + "-doc.md", "the text before a cut write");
  dir_.file(".ivrel-backup-" + live + "-2-" + mine + "-doc.md", "current text");
  dir_.file(".ivrel-backup-" + dead + "-3-" + other + "-doc.md", "current text");
  ASSERT_TRUE(save(path, "new").ok);
  std::vector<std::string> kept = {".ivrel-backup-" + dead + "-1-" + mine + "-doc.md",
                                   ".ivrel-backup-" + live + "-2-" + mine + "-doc.md",
                                   ".ivrel-backup-" + dead + "-3-" + other + "-doc.md", "doc.md",
                                   "link.md"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(dir_.names(), kept);
  EXPECT_EQ(dir_.read("link.md"), "new");
}

TEST_F(documents, a_save_killed_at_any_moment_leaves_the_old_or_the_new_text) {
  // Hundreds of saves, each in a child killed at a random moment across
  // the time a save takes. A replace leaves the old or the new text; an
  // in-place write may leave a cut text, but only beside a whole backup
  // of the text before it; nothing left is readable by others. In memory
  // where there is such a file system: a kill is about what other readers
  // see, not what reaches the disk, and without waits for the disk the
  // writes take a larger share of the time.
  struct statfs shm;
  const bool in_memory = statfs("/dev/shm", &shm) == 0 && shm.f_type == TMPFS_MAGIC;
  const std::string texts[2] = {std::string(3u << 20, 'o'), std::string(2u << 20, 'n')};
  constexpr int k_rounds = 120;
  std::mt19937 random(20240611);
  for (bool in_place : {false, true}) {
    scratch dir(in_memory ? "/dev/shm" : "");
    auto path = dir.file("doc.md", texts[0]);
    // A private document: what a killed save leaves is private too.
    chmod(path.c_str(), 0600);
    if (in_place) {
      ASSERT_EQ(link(path.c_str(), dir.at("link.md").c_str()), 0);
    }
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(save_doc(path, texts[1]));
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start) *
                      3 / 2;
    int current = 1, cut = 0;
    int ended_as[2] = {0, 0};
    for (int round = 0; round < k_rounds; ++round) {
      const int next = 1 - current;
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        (void)save_doc(path, texts[next]);
        _exit(0);
      }
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<long>(0, span.count())(random)));
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      for (const auto& name : dir.names())
        ASSERT_EQ(test::mode_of(dir.at(name)) & 077, 0u) << "round " << round << ": " << name;
      auto now = test::slurp(path);
      if (now == texts[0] || now == texts[1]) {
        current = now == texts[0] ? 0 : 1;
        ++ended_as[current == next ? 1 : 0];
        continue;
      }
      ASSERT_TRUE(in_place) << "round " << round << ": a replace left " << now.size() << " bytes";
      ++cut;
      std::string backup;
      for (const auto& name : dir.names())
        if (name.rfind(".ivrel-backup-" + std::to_string(pid) + "-", 0) == 0) backup = name;
      ASSERT_FALSE(backup.empty()) << "round " << round << ": a cut text and no backup";
      ASSERT_EQ(dir.read(backup), texts[current]) << "round " << round;
      // Recovered by hand, as the user would.
      write_over(path, texts[current]);
      unlink(dir.at(backup).c_str());
    }
    // The next save clears what the killed ones left half made.
    ASSERT_TRUE(save_doc(path, "after"));
    for (const auto& name : dir.names()) EXPECT_NE(name.rfind(".ivrel-tmp-", 0), 0u) << name;
    std::printf(
        "%s: of %d kills %d left the old text, %d the new, %d a cut one beside its backup\n",
        in_place ? "in place" : "replace", k_rounds, ended_as[0], ended_as[1], cut);
  }
}

}  // namespace
}  // namespace ivrel
