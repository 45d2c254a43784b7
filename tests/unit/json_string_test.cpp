// JSON string literals: the escapes, and agreement with a JSON library.
#include "commands/json_string.h"

#include <gtest/gtest.h>

#include <random>

#include <nlohmann/json.hpp>

namespace ivrel {
namespace {

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

TEST(append_json_string, escapes_quotes_backslashes_and_control_characters_only) {
  EXPECT_EQ(json_string(""), R"("")");
  EXPECT_EQ(json_string("a\"b\\c/d"), R"("a\"b\\c/d")");
  EXPECT_EQ(json_string("\n\r\t\b\f"), R"("\n\r\t\b\f")");
  EXPECT_EQ(json_string(std::string("\x01\x1f\x7f\0", 4)), "\"\\u0001\\u001f\x7f\\u0000\"");
  EXPECT_EQ(json_string("\xEF\xBB\xBFh\xC3\xA4"), "\"\xEF\xBB\xBFh\xC3\xA4\"");
  std::string out = "[";
  append_json_string(out, "x");
  EXPECT_EQ(out, R"(["x")");
}

TEST(json_string_size, is_the_size_of_what_append_json_string_writes) {
  // Every byte alone and in the middle of a text long enough for the word and
  // AVX2 scans: one escape table serves both, so they must agree.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string long_text = std::string(70, 'a') + one + std::string(70, 'b');
    for (const auto& text : {one, long_text})
      EXPECT_EQ(json_string_size(text), json_string(text).size()) << b;
  }
}

TEST(append_json_string, matches_a_json_library_on_small_and_large_texts) {
  std::mt19937 rng(11);
  const char alphabet[] = "abc \"\\\n\r\t\x01\x1f/\xC3\xA4";
  for (std::size_t size : {0u, 7u, 8u, 9u, 63u, 1000u, (1u << 20) + 5u, 3u << 20}) {
    std::string s(size, 'a');
    for (auto& c : s) c = alphabet[rng() % (sizeof alphabet - 3)];  // bytes below 0x80
    if (size > 8) s.replace(size / 2, 2, "\xC3\xA4");
    EXPECT_EQ(json_string(s), nlohmann::json(s).dump()) << size;
  }
}

}  // namespace
}  // namespace ivrel
