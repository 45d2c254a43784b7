// Path pieces and the OS's error texts.
#include "commands/paths.h"

#include <gtest/gtest.h>

#include <optional>

namespace ivrel {
namespace {

// Table-driven checks of the functions that take a path apart and put one together as plain text,
// and of the message for an OS error number. Each table row goes through both last_component and
// parent_path, so the two must agree on where the last piece starts. The test creates no files:
// the paths are only strings.
TEST(path_pieces, last_component_and_parent_follow_the_standard_path_model) {
  struct row {
    std::string path;
    std::string last;
    // nullopt means there is nothing above, as for "/" or an empty path; an empty string is the
    // parent of a single relative name such as "a.md".
    std::optional<std::string> parent;
  };
  const row rows[] = {
      {"", "", std::nullopt},
      {"/", "", std::nullopt},
      {"//", "", std::nullopt},
      {"/.", "", std::nullopt},
      {"a", "a", ""},
      {"a.md", "a.md", ""},
      {"/a", "a", "/"},
      {"//a", "a", "/"},
      {"/tmp/notes/readme.md", "readme.md", "/tmp/notes"},
      {"/tmp/notes/", "notes", "/tmp"},
      {"/tmp//notes//", "notes", "/tmp"},
      {"/tmp/./notes", "notes", "/tmp"},
      {"/tmp/notes/.", "notes", "/tmp"},
      {"/tmp/notes/..", "", "/tmp/notes"},
      {"..", "", ""},
      {".", "", ""},
      {"./a", "a", "."},
      {"a/b", "b", "a"},
      {"/Users/a/.env", ".env", "/Users/a"},
      {"bad\xFF/x", "x", "bad\xFF"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(last_component(r.path), r.last) << r.path;
    EXPECT_EQ(parent_path(r.path), r.parent) << r.path;
  }
}

TEST(path_pieces, join_adds_one_separator_only_where_needed) {
  EXPECT_EQ(join_path("/tmp", "a.md"), "/tmp/a.md");
  EXPECT_EQ(join_path("/tmp/", "a.md"), "/tmp/a.md");
  EXPECT_EQ(join_path("/", "a.md"), "/a.md");
  EXPECT_EQ(join_path("", "a.md"), "a.md");
  EXPECT_EQ(join_path("rel", "a.md"), "rel/a.md");
}

// The numbers are Linux's errno values; 40, for one, is ELOOP there.
TEST(os_error_text, gives_the_system_description_and_the_number) {
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(13), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(21), "Is a directory (os error 21)");
  EXPECT_EQ(os_error_text(40), "Too many levels of symbolic links (os error 40)");
}

}  // namespace
}  // namespace ivrel
