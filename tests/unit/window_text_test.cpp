// The window title made from the open document's name, and menu labels.
#include "window_text.h"

#include <gtest/gtest.h>

namespace ivrel {
namespace {

const std::string k_fffd = "\xEF\xBF\xBD";

TEST(document_title, names_the_document_and_marks_unsaved_edits) {
  struct row {
    std::string name;
    bool dirty;
    std::string title;
  };
  const row rows[] = {
      {"notes.md", false, "notes.md — Ivrel"},
      {"notes.md", true, "• notes.md — Ivrel"},
      {"", false, "Ivrel"},
      {"", true, "Ivrel"},  // no document: nothing to be dirty
      {"  \t ", true, "Ivrel"},
      {"a\nb\r\x1b.md", false, "a b  .md — Ivrel"},  // control characters as spaces
      {std::string("nul\0in.md", 9), false, "nul in.md — Ivrel"},
      {"caf\xE9.md", false, "caf" + k_fffd + ".md — Ivrel"},
      {" padded.md ", false, "padded.md — Ivrel"},
  };
  for (const auto& r : rows) EXPECT_EQ(document_title("Ivrel", r.name, r.dirty), r.title) << r.name;
}

TEST(document_title, cuts_a_long_name_at_a_character_and_says_so) {
  std::string long_name;
  for (int i = 0; i < 200; ++i) long_name += "é";
  const std::string shown = shown_name(long_name);
  std::string expected;
  for (std::size_t i = 0; i < k_shown_name_max; ++i) expected += "é";
  EXPECT_EQ(shown, expected + "…");
  EXPECT_EQ(shown_name(expected), expected);  // exactly the limit is not cut
}

TEST(menu_label, doubles_underscores_so_none_becomes_a_mnemonic) {
  EXPECT_EQ(menu_label("my_notes_.md"), "my__notes__.md");
  EXPECT_EQ(menu_label("plain.md"), "plain.md");
  EXPECT_EQ(menu_label(""), "");
}

}  // namespace
}  // namespace ivrel
