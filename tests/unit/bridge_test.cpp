// Routing, argument decoding and dispatch of the command bridge.
#include "bridge.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <stdexcept>
#include <thread>

#include "command_fixture.h"
#include "scripted_dialogs.h"

namespace ivrel {
namespace {

using test::try_call;

TEST(command_bridge, routes_only_exact_names) {
  scripted_dialogs dialogs;
  command_bridge bridge(host_commands(dialogs));
  for (const char* name : {"READ_DOC", "read_doc ", "readDoc", "read", "", "pick_files"})
    EXPECT_FALSE(try_call(bridge, name, "{}")) << name;
  std::vector<std::string> names;
  for (const auto& c : bridge.commands()) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"pick_file", "pick_folder", "read_doc", "save_doc",
                                             "export_html", "ingest_paths", "pick_export",
                                             "stat_doc", "find_in_folder", "cancel_find"}));
  EXPECT_EQ(not_found_message("READ_DOC"), "Command READ_DOC not found");
}

TEST(command_bridge, rejects_missing_or_ill_typed_arguments_with_exact_messages) {
  scripted_dialogs dialogs;
  command_bridge bridge(host_commands(dialogs));
  struct row {
    const char* name;
    const char* args;
    const char* message;
  };
  const row rows[] = {
      {"read_doc", "{}",
       "invalid args `path` for command `read_doc`: command read_doc missing required key path"},
      {"read_doc", R"({"path":5})",
       "invalid args `path` for command `read_doc`: invalid type: integer `5`, expected a string"},
      {"read_doc", R"({"path":null})",
       "invalid args `path` for command `read_doc`: invalid type: null, expected a string"},
      {"save_doc", R"({"content":"x"})",
       "invalid args `path` for command `save_doc`: command save_doc missing required key path"},
      {"save_doc", R"({"path":"/nonexistent-dir/x.md"})",
       "invalid args `content` for command `save_doc`: command save_doc missing required key "
       "content"},
      {"save_doc", R"({"path":"/nonexistent-dir/x.md","content":["a"]})",
       "invalid args `content` for command `save_doc`: invalid type: sequence, expected a string"},
      {"save_doc", R"({"path":"/nonexistent-dir/x.md","content":"x","write_read_only":"yes"})",
       "invalid args `write_read_only` for command `save_doc`: invalid type: string \"yes\", "
       "expected a boolean"},
      {"export_html", R"({"path":"/a.md"})",
       "invalid args `html` for command `export_html`: command export_html missing required key "
       "html"},
      {"ingest_paths", R"({"paths":"x"})",
       "invalid args `paths` for command `ingest_paths`: invalid type: string \"x\", expected a "
       "sequence"},
      {"ingest_paths", R"({"paths":["a",1.5]})",
       "invalid args `paths` for command `ingest_paths`: invalid type: floating point `1.5`, "
       "expected a string"},
      {"ingest_paths", "{}",
       "invalid args `paths` for command `ingest_paths`: command ingest_paths missing required "
       "key paths"},
  };
  for (const auto& r : rows) {
    auto a = try_call(bridge, r.name, r.args);
    ASSERT_TRUE(a) << r.name;
    EXPECT_FALSE(a->ok) << r.name << " " << r.args;
    EXPECT_EQ(a->text, r.message) << r.name << " " << r.args;
  }
  EXPECT_TRUE(dialogs.requests().empty());
}

TEST(command_bridge, pick_commands_ignore_their_arguments) {
  scripted_dialogs dialogs;
  command_bridge bridge(host_commands(dialogs));
  dialogs.cancel();
  dialogs.cancel();
  auto a = try_call(bridge, "pick_file", R"({"path":5,"anything":[1]})");
  auto b = try_call(bridge, "pick_folder", "[1,2]");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->ok) << a->text;
  EXPECT_EQ(a->text, "null");
  EXPECT_TRUE(b->ok) << b->text;
  EXPECT_EQ(b->text, "null");
  EXPECT_EQ(dialogs.requests().size(), 2u);
}

TEST(command_bridge, a_job_that_throws_answers_a_message_naming_the_job) {
  command_bridge bridge({{"boom",
                          [](const nlohmann::json&) -> result<std::string> {
                            throw std::runtime_error("disk on fire");
                          }},
                         {"odd", [](const nlohmann::json&) -> result<std::string> { throw 42; }}});
  auto a = try_call(bridge, "boom", "{}");
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->ok);
  EXPECT_EQ(a->text, "command job `boom` failed: disk on fire");
  auto b = try_call(bridge, "odd", "{}");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->text, "command job `odd` failed: unknown exception");
}

TEST(command_bridge, calls_run_independently_and_answer_as_their_jobs_end) {
  // The first call blocks its worker until the second has been answered: a
  // bridge that serialised its calls would never finish.
  std::promise<void> second_done;
  auto released = second_done.get_future().share();
  command_bridge bridge(
      {{"slow",
        [released](const nlohmann::json&) -> result<std::string> {
          released.wait();
          return std::string("\"slow\"");
        }},
       {"fast", [](const nlohmann::json&) -> result<std::string> { return std::string("1"); }}});
  std::vector<std::string> order;
  test::answer slow, fast;
  bool slow_done = false, fast_done = false;
  command_call c1{"slow", "{}", test::recorder(slow, slow_done)};
  command_call c2{"fast", "{}", test::recorder(fast, fast_done)};
  ASSERT_TRUE(bridge.handle(c1));
  ASSERT_TRUE(bridge.handle(c2));
  while (!fast_done) g_main_context_iteration(nullptr, TRUE);
  EXPECT_FALSE(slow_done);
  second_done.set_value();
  while (!slow_done) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(fast.text, "1");
  EXPECT_EQ(slow.text, "\"slow\"");
}

TEST(ivrel_bridge_cli, prints_answers_errors_and_usage_with_exit_codes) {
  struct row {
    std::string args;
    int status;
    std::string out;
  };
  const row rows[] = {
      {"READ_DOC '{}'", 1, "Command READ_DOC not found\n"},
      {"read_doc '{}'", 1,
       "invalid args `path` for command `read_doc`: command read_doc missing required key path\n"},
      {"read_doc 'not json'", 2, ""},
      {"--cancel pick_file", 0, "null\n"},
  };
  for (const auto& r : rows) {
    std::string cmd = std::string(IVREL_BRIDGE_BIN) + " " + r.args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (auto n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), r.status) << r.args;
    if (r.status == 2)
      EXPECT_NE(out.find("Usage: ivrel-bridge"), std::string::npos) << out;
    else
      EXPECT_NE(out.find(r.out), std::string::npos) << r.args << " printed " << out;
  }
}

}  // namespace
}  // namespace ivrel
