// The command line: options, paths and what is refused.
#include "cli.h"

#include <gtest/gtest.h>

namespace ivrel {
namespace {

using action = command_line::action;

TEST(parse_command_line, sorts_arguments_into_an_action_and_paths) {
  struct row {
    std::vector<std::string> args;
    action what;
    std::vector<std::string> paths;
  };
  const row rows[] = {
      {{}, action::run, {}},
      {{"notes.md", "/tmp/dir"}, action::run, {"notes.md", "/tmp/dir"}},
      {{"--help"}, action::help, {}},
      {{"-h", "x.md"}, action::help, {}},
      {{"a.md", "--version"}, action::version, {}},
      {{"-V"}, action::version, {}},
      {{"--", "--help", "-x.md"}, action::run, {"--help", "-x.md"}},
      {{"-"}, action::run, {"-"}},  // a lone dash is a name, not an option
      {{"a.md", "--", "--"}, action::run, {"a.md", "--"}},
  };
  for (const auto& r : rows) {
    auto cl = parse_command_line(r.args);
    EXPECT_EQ(cl.what, r.what) << testing::PrintToString(r.args);
    EXPECT_EQ(cl.paths, r.paths) << testing::PrintToString(r.args);
  }
}

TEST(parse_command_line, refuses_unknown_options_with_a_clear_message) {
  for (const char* option : {"--frobnicate", "-x", "--verbose=1"}) {
    auto cl = parse_command_line({"a.md", option});
    EXPECT_EQ(cl.what, action::usage_error);
    EXPECT_EQ(cl.error, std::string("ivrel: unknown option '") + option +
                            "'\nTry 'ivrel --help' for more information.");
  }
}

// The version's text is checked against package.json in version_test.cpp.
TEST(parse_command_line, starts_the_usage_with_the_synopsis) {
  EXPECT_TRUE(usage_text().starts_with("Usage: ivrel [OPTION]... [PATH]...\n"));
}

}  // namespace
}  // namespace ivrel
