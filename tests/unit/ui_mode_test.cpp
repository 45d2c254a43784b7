// The host's copy of the page's mode: reading, writing, and its colours
// matching the page's chrome stylesheet.
#include "ui_mode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "scratch.h"

namespace ivrel {
namespace {

using test::scratch;

TEST(ui_mode, reads_light_only_from_the_word_light_and_dark_from_anything_else) {
  scratch dir;
  struct row {
    const char* content;  // nullptr: no file
    ui_mode mode;
  };
  const row rows[] = {
      {nullptr, ui_mode::dark},       {"light\n", ui_mode::light}, {"light", ui_mode::light},
      {"light \n\n", ui_mode::light}, {"dark\n", ui_mode::dark},   {"", ui_mode::dark},
      {"Light\n", ui_mode::dark},     {"lights", ui_mode::dark},   {"\nlight", ui_mode::dark},
  };
  int i = 0;
  for (const auto& r : rows) {
    const std::string name = "mode-" + std::to_string(i++);
    const std::string file = r.content ? dir.file(name, r.content) : dir.at(name);
    EXPECT_EQ(read_ui_mode(file), r.mode) << (r.content ? r.content : "(no file)");
  }
}

TEST(ui_mode, writes_the_word_making_the_folders_and_replacing_the_file) {
  scratch dir;
  const std::string file = ui_mode_file(dir.at("state"));
  EXPECT_EQ(file, dir.at("state") + "/ivrel/ui-mode");
  ASSERT_TRUE(write_ui_mode(file, ui_mode::light));
  EXPECT_EQ(test::slurp(file), "light\n");
  EXPECT_EQ(read_ui_mode(file), ui_mode::light);
  ASSERT_TRUE(write_ui_mode(file, ui_mode::dark));
  EXPECT_EQ(test::slurp(file), "dark\n");
  EXPECT_EQ(read_ui_mode(file), ui_mode::dark);
}

TEST(ui_mode, answers_false_where_the_file_cannot_be_written) {
  scratch dir;
  const std::string blocker = dir.file("blocker", "a file, not a folder");
  EXPECT_FALSE(write_ui_mode(ui_mode_file(blocker), ui_mode::light));
  EXPECT_FALSE(write_ui_mode(dir.dir("folder"), ui_mode::light));
  EXPECT_EQ(test::slurp(blocker), "a file, not a folder");
}

TEST(ui_mode, names_round_trip_and_unknown_names_are_dark) {
  for (ui_mode mode : {ui_mode::dark, ui_mode::light})
    EXPECT_EQ(ui_mode_named(name_of(mode)), mode);
  EXPECT_EQ(name_of(ui_mode::light), "light");
  EXPECT_EQ(name_of(ui_mode::dark), "dark");
  EXPECT_EQ(ui_mode_named("system"), ui_mode::dark);
}

// The window shows these colours until the page paints; any other value
// than the page's own background would flash when the page appears.
TEST(ui_mode, backgrounds_are_the_chrome_palettes_bg_in_each_mode) {
  std::ifstream in(IVREL_PALETTE_CSS);
  ASSERT_TRUE(in) << IVREL_PALETTE_CSS;
  std::stringstream css;
  css << in.rdbuf();
  const std::string text = css.str();
  const struct {
    const char* selector;
    ui_mode mode;
  } rows[] = {{":root[data-theme=\"dark\"] {", ui_mode::dark},
              {":root[data-theme=\"light\"] {", ui_mode::light}};
  for (const auto& r : rows) {
    const auto block = text.find(r.selector);
    ASSERT_NE(block, std::string::npos) << r.selector;
    const auto bg = text.find("--bg:", block);
    ASSERT_NE(bg, std::string::npos) << r.selector;
    const auto end = text.find(';', bg);
    std::string value = text.substr(bg + 5, end - bg - 5);
    value.erase(0, value.find_first_not_of(' '));
    EXPECT_EQ(value, background_of(r.mode)) << r.selector;
  }
}

}  // namespace
}  // namespace ivrel
