// Exact forms of paths that are not UTF-8, and the paths they name.
#include "commands/path_ref.h"

#include <gtest/gtest.h>

#include "commands/utf8.h"

namespace ivrel {
namespace {

const std::string k_nul(1, '\0');

TEST(path_ref, leaves_utf8_alone_and_escapes_each_byte_of_an_invalid_sequence) {
  struct row {
    std::string bytes;
    std::string ref;
  };
  const row rows[] = {
      {"", ""},
      {"/home/me/notes.md", "/home/me/notes.md"},
      {"/d/100%.md", "/d/100%.md"},  // valid: "%" stays
      {"/d/\xC3\xA4pfel \xF0\x9F\x98\x80.md", "/d/\xC3\xA4pfel \xF0\x9F\x98\x80.md"},
      {"/d/caf\xE9.md", k_nul + "/d/caf%E9.md"},
      {"/d/100%\xFF", k_nul + "/d/100%25%FF"},  // then "%" is escaped too
      {"\xE2\x82", k_nul + "%E2%82"},           // cut off by the end
      {"\xE2\x82/x", k_nul + "%E2%82/x"},       // cut off by a separator
      {"\xC0\xAF", k_nul + "%C0%AF"},           // overlong
      {"\xED\xA0\x80", k_nul + "%ED%A0%80"},    // a surrogate
      {"\xC3\xA4\xFF\xC3\xA4", k_nul + "\xC3\xA4%FF\xC3\xA4"},
      {"caf\xE9/d\xFF/in.md", k_nul + "caf%E9/d%FF/in.md"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(path_ref(r.bytes), r.ref) << testing::PrintToString(r.bytes);
    EXPECT_EQ(path_of_ref(r.ref), r.bytes) << testing::PrintToString(r.ref);
  }
}

TEST(path_ref, round_trips_every_byte_value_in_every_position) {
  for (int b = 1; b < 256; ++b) {
    const char c = static_cast<char>(b);
    for (const std::string& bytes :
         {std::string(1, c), "/d/" + std::string(1, c) + ".md", std::string(2, c) + "/x",
          "\xC3" + std::string(1, c), "\xE2\x82" + std::string(1, c), "%" + std::string(1, c)}) {
      std::string ref = path_ref(bytes);
      EXPECT_EQ(path_of_ref(ref), bytes) << testing::PrintToString(bytes);
      // Whatever the bytes, the form is text that JSON carries unchanged.
      EXPECT_TRUE(is_valid_utf8(ref)) << testing::PrintToString(bytes);
      EXPECT_EQ(ref[0] == '\0', !is_valid_utf8(bytes)) << testing::PrintToString(bytes);
    }
  }
}

TEST(path_of_ref, answers_other_text_and_malformed_forms_unchanged) {
  const std::string unchanged[] = {
      "",          "/plain/path.md", "relative %41",      "a" + k_nul + "%41",
      k_nul + "%", k_nul + "%4",     k_nul + "/d/%G1.md", k_nul + "/d/%4x"};
  for (const auto& text : unchanged)
    EXPECT_EQ(path_of_ref(text), text) << testing::PrintToString(text);
  // Hex digits in either case.
  EXPECT_EQ(path_of_ref(k_nul + "/d/caf%e9.md"), "/d/caf\xE9.md");
}

}  // namespace
}  // namespace ivrel
