// The page's JSON arguments, bounded in size and depth before they are walked.
#include "json_args.h"

#include <gtest/gtest.h>

#include <string>

#include "command_fixture.h"
#include "scripted_dialogs.h"

namespace ivrel {
namespace {

using nlohmann::json;

std::string nested(const std::string& open, const std::string& close, int levels,
                   const std::string& inner = "") {
  std::string out;
  for (int i = 0; i < levels; ++i) out += open;
  out += inner;
  for (int i = 0; i < levels; ++i) out += close;
  return out;
}

TEST(parse_args, takes_what_nests_within_the_bound_and_refuses_the_rest) {
  struct row {
    const char* what;
    std::string text;
    bool taken;
  };
  const std::string deep_object = nested(R"({"a":)", "}", 64, "1");
  const row rows[] = {
      {"64 arrays", nested("[", "]", 64), true},
      {"65 arrays", nested("[", "]", 65), false},
      {"64 objects", deep_object, true},
      {"65 objects", nested(R"({"a":)", "}", 65, "1"), false},
      {"arrays and objects mixed, 65 in all", nested(R"([{"a":)", "}]", 32, "[]"), false},
      {"100,000 arrays", nested("[", "]", 100000), false},
      {"100,000 objects", nested(R"({"a":)", "}", 100000, "1"), false},
      {"100,000 unclosed arrays", nested("[", "", 100000), false},
      {"brackets inside a string count for nothing",
       R"({"path":")" + nested("[", "]", 1000) + R"("})", true},
      {"many values side by side at one level", "[" + nested("[],", "", 100000) + "[]]", true},
  };
  for (const auto& r : rows) {
    auto got = parse_args(r.text, std::size_t{1} << 30);
    EXPECT_EQ(got.ok(), r.taken) << r.what << (got ? "" : ": " + got.message());
    if (!r.taken) {
      EXPECT_EQ(got.message(), "nested deeper than 64 levels") << r.what;
    }
  }
  auto object = parse_args(deep_object, 1000);
  ASSERT_TRUE(object);
  const json* at = &object.value();
  for (int i = 0; i < 64; ++i) at = &(*at)["a"];
  EXPECT_EQ(*at, 1);
}

TEST(parse_args, refuses_what_is_too_large_and_what_is_no_json) {
  EXPECT_EQ(parse_args("", 10).value(), json::object());
  EXPECT_EQ(parse_args(R"({"a":"12345"})", 13).value(), json({{"a", "12345"}}));
  EXPECT_EQ(parse_args(R"({"a":"123456"})", 13).message(), "larger than 13 bytes");
  EXPECT_EQ(parse_args(std::string((1 << 20) + 1, ' '), 1 << 20).message(), "larger than 1 MiB");
  EXPECT_EQ(parse_args("{\"a\":", 100).message(),
            "[json.exception.parse_error.101] parse error at line 1, column 6: syntax error while "
            "parsing value - unexpected end of input; expected '[', '{', or a literal");
  EXPECT_EQ(parse_args("[1,2", 100, 3).message(),
            "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error while "
            "parsing array - unexpected end of input; expected ']'");
  EXPECT_EQ(parse_args("[[[[1]]]]", 100, 3).message(), "nested deeper than 3 levels");
}

TEST(parse_args, a_command_with_deep_arguments_answers_an_error_and_runs_nothing) {
  scripted_dialogs dialogs;
  command_bridge bridge(host_commands(dialogs));
  test::scratch dir;
  auto doc = dir.file("doc.md", "old");
  auto deep = nested("[", "]", 100000);
  auto saved =
      test::call(bridge, "save_doc",
                 R"({"path":)" + json(doc).dump() + R"(,"content":"new","x":)" + deep + "}");
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.text, "invalid args for command `save_doc`: nested deeper than 64 levels");
  EXPECT_EQ(dir.read("doc.md"), "old");
  // The same call within the bound is taken.
  auto again = test::call(bridge, "save_doc",
                          R"({"path":)" + json(doc).dump() + R"(,"content":"new","x":[[]]})");
  EXPECT_TRUE(again.ok) << again.text;
  EXPECT_EQ(dir.read("doc.md"), "new");
}

}  // namespace
}  // namespace ivrel
