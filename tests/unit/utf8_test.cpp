// UTF-8 prefixes and the lossy conversion of bytes to text, against GLib.
#include "commands/utf8.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <random>

namespace ivrel {
namespace {

const std::string k_fffd = "\xEF\xBF\xBD";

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
  const std::string pieces[] = {"\xC3\xA4",         "\xE2\x9C\x93", "\xF0\x9F\x98\x80",
                                "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD", "\xE9",
                                "\xED\xA0\x80",     "\xC0\xAF",     "\xF4\x90\x80\x80",
                                "\xE2\x82",         "\xE0\x9F\x80", "\x80"};
  for (int round = 0; round < 6000; ++round) {
    std::string s;
    std::size_t len = rng() % 700;
    int valid_only = round % 2;  // half the rounds hold only valid pieces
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
    for (auto& c : s) c = static_cast<char>(1 + rng() % 255);
    ASSERT_EQ(utf8_valid_prefix(s), glib_valid_prefix(s)) << testing::PrintToString(s);
  }
}

}  // namespace
}  // namespace ivrel
