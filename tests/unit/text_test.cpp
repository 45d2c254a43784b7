// Byte strings to text, UTF-8 prefixes, OS error texts, JSON strings and path
// pieces.
#include "commands/text.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <random>

#include <nlohmann/json.hpp>

namespace ivrel {
namespace {

// Checks the text helpers on hand-picked bytes and on seeded random input. Validation is compared
// with GLib and JSON escaping with nlohmann::json, so long inputs need no expected values written
// by hand. The fixed seeds make a failing input come back on the next run. This constant is U+FFFD
// in UTF-8, which to_text puts in place of bytes it cannot decode.
const std::string k_fffd = "\xEF\xBF\xBD";

// A sequence that was valid until it broke off becomes one replacement, but a byte that cannot
// follow its lead starts a new one. F1 80 80 is a good start of four bytes and gives one; in ED A0
// 80 the A0 is already out of range after ED, so ED, A0 and 80 give three.
TEST(to_text, replaces_each_maximal_invalid_subpart_with_one_replacement_character) {
  struct row {
    std::string bytes;
    std::string text;
  };
  const std::string r = k_fffd;
  const row rows[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"\xC3\xA4\xE2\x9C\x93\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x9C\x93\xF0\x9F\x98\x80"},
      {"\xE9", r},                    // Latin-1 é
      {"caf\xE9!", "caf" + r + "!"},  // inside ASCII
      {"a\xE2\x82", "a" + r},         // cut off by the end: one
      {"\xE2\x82"
       "A",
       r + "A"},            // cut off by ASCII: one
      {"\xF1\x80\x80", r},  // a 4-byte lead with 2 of 3
      {"\xF1\x80\x80"
       "A",
       r + "A"},
      {"\xC0\xAF", r + r},                  // overlong: C0 never starts
      {"\xE0\x80\xAF", r + r + r},          // overlong 3-byte: E0 needs A0..BF
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF0\x80\x80\x80", r + r + r + r},  // F0 needs 90..BF
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xF5\x80", r + r},
      {"\x80\xBF", r + r},  // lone continuations
      {"\xFF\xFE", r + r},
      {"0123456789abcdef0123\xFF"
       "456789",
       "0123456789abcdef0123" + r + "456789"},
  };
  for (const auto& x : rows) EXPECT_EQ(to_text(x.bytes), x.text) << testing::PrintToString(x.bytes);
}

TEST(utf8_valid_prefix, stops_at_the_first_invalid_or_cut_off_sequence) {
  struct row {
    std::string bytes;
    std::size_t prefix;
  };
  // Prefixes count bytes, not characters: "ab" and a three-byte character give 5, and with its
  // last byte missing the answer falls back to 2, the start of that character.
  const row rows[] = {
      {"", 0},
      {"abc", 3},
      {"ab\xE2\x9C\x93", 5},
      {"ab\xE2\x9C", 2},
      {"ab\xE2", 2},
      {"ab\xF0\x9F\x98", 2},
      {"ab\xC3", 2},
      {"ab\xFF", 2},
      {std::string(40, 'a') + "\x80" + std::string(40, 'a'), 40},
      {std::string(17, 'a') + "\xC3\xA4", 19},
      {std::string("a\0b", 3), 3},
  };
  for (const auto& x : rows)
    EXPECT_EQ(utf8_valid_prefix(x.bytes), x.prefix) << testing::PrintToString(x.bytes);
}

// GLib sets `end` to the first byte it rejects, or to the end of the text, so its distance from
// the start is the valid prefix and the boolean result is not needed.
std::size_t glib_valid_prefix(const std::string& s) {
  const char* end = nullptr;
  g_utf8_validate_len(s.data(), s.size(), &end);
  return static_cast<std::size_t>(end - s.data());
}

TEST(utf8_valid_prefix, agrees_with_glib_on_random_text) {
  // Mostly ASCII with scattered multi-byte pieces, valid and not, at every
  // offset within the 16- and 32-byte steps of the fast paths; then dense
  // random bytes. (GLib counts NUL as invalid, so there is none.)
  std::mt19937 rng(7);
  // The five valid pieces must stay first, as the valid-only rounds draw from indexes 0 to 4.
  const std::string pieces[] = {"\xC3\xA4",         "\xE2\x9C\x93", "\xF0\x9F\x98\x80",
                                "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD", "\xE9",
                                "\xED\xA0\x80",     "\xC0\xAF",     "\xF4\x90\x80\x80",
                                "\xE2\x82",         "\xE0\x9F\x80", "\x80"};
  for (int round = 0; round < 6000; ++round) {
    std::string s;
    std::size_t len = rng() % 700;
    int valid_only = round % 2;  // half the rounds hold only valid pieces
    // The last piece may carry the text up to three bytes past `len`. Neighbouring pieces can also
    // join into a valid character, as E2 82 and 80 do, so GLib decides what is valid.
    while (s.size() < len) {
      if (rng() % 13 == 0)
        s += pieces[rng() % (valid_only ? 5 : std::size(pieces))];
      else
        s.push_back(static_cast<char>('a' + rng() % 26));
    }
    ASSERT_EQ(utf8_valid_prefix(s), glib_valid_prefix(s)) << testing::PrintToString(s);
    ASSERT_EQ(is_valid_utf8(s), glib_valid_prefix(s) == s.size());
  }
  for (int round = 0; round < 3000; ++round) {
    std::string s(rng() % 300, 'x');
    // 1 + 0..254 covers each byte value except NUL.
    for (auto& c : s) c = static_cast<char>(1 + rng() % 255);
    ASSERT_EQ(utf8_valid_prefix(s), glib_valid_prefix(s)) << testing::PrintToString(s);
  }
}

TEST(os_error_text, gives_the_system_description_and_the_number) {
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(13), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(21), "Is a directory (os error 21)");
  EXPECT_EQ(os_error_text(40), "Too many levels of symbolic links (os error 40)");
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

TEST(append_json_string, escapes_quotes_backslashes_and_control_characters_only) {
  EXPECT_EQ(json_string(""), R"("")");
  EXPECT_EQ(json_string("a\"b\\c/d"), R"("a\"b\\c/d")");
  EXPECT_EQ(json_string("\n\r\t\b\f"), R"("\n\r\t\b\f")");
  // The explicit length keeps the final NUL in the input. DEL (7F) is above the control range that
  // JSON escapes and goes through as it is.
  EXPECT_EQ(json_string(std::string("\x01\x1f\x7f\0", 4)), "\"\\u0001\\u001f\x7f\\u0000\"");
  EXPECT_EQ(json_string("\xEF\xBB\xBFh\xC3\xA4"), "\"\xEF\xBB\xBFh\xC3\xA4\"");
  // Text already in `out` must survive, since callers build larger JSON piece by piece.
  std::string out = "[";
  append_json_string(out, "x");
  EXPECT_EQ(out, R"(["x")");
}

TEST(append_json_string, matches_a_json_library_on_small_and_large_texts) {
  std::mt19937 rng(11);
  const char alphabet[] = "abc \"\\\n\r\t\x01\x1f/\xC3\xA4";
  for (std::size_t size : {0u, 7u, 8u, 9u, 63u, 1000u, (1u << 20) + 5u, 3u << 20}) {
    std::string s(size, 'a');
    // The 3 leaves out the two bytes of "\xC3\xA4" and the terminating NUL. Half of that character
    // would be invalid UTF-8, on which dump() throws.
    for (auto& c : s) c = alphabet[rng() % (sizeof alphabet - 3)];  // bytes below 0x80
    // Two bytes replace two, so the size under test stays the same.
    if (size > 8) s.replace(size / 2, 2, "\xC3\xA4");
    EXPECT_EQ(json_string(s), nlohmann::json(s).dump()) << size;
  }
}

TEST(path_pieces, last_component_and_parent_follow_the_standard_path_model) {
  struct row {
    std::string path;
    std::string last;
    std::optional<std::string> parent;
  };
  // The split works on the text alone: ".." is not resolved, so "/tmp/notes/.." has no last name
  // and its parent is "/tmp/notes", while a "." at the end or in the middle is skipped.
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

}  // namespace
}  // namespace ivrel
