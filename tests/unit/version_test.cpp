// One version everywhere: package.json's, in the host configuration, the
// command line's answer and the UI program built into the binary.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "assets.h"
#include "cli.h"
#include "config.h"
#include "version.h"

namespace ivrel {
namespace {

std::string package_version() {
  std::ifstream in(IVREL_PACKAGE_JSON);
  std::ostringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str()).at("version").get<std::string>();
}

// Whether `version` stands in `text` on its own, not inside a longer number.
bool carries(const std::string& text, const std::string& version) {
  auto part_of_number = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  for (auto at = text.find(version); at != std::string::npos; at = text.find(version, at + 1)) {
    bool before = at > 0 && part_of_number(text[at - 1]);
    bool after = at + version.size() < text.size() && part_of_number(text[at + version.size()]);
    if (!before && !after) return true;
  }
  return false;
}

TEST(version, is_package_json_s_in_the_configuration_and_the_command_line) {
  const auto version = package_version();
  EXPECT_EQ(k_version, version);
  auto config = build_config();
  EXPECT_EQ(config.version, version);
  EXPECT_EQ(version_text(), "Ivrel " + version);
}

TEST(version, is_package_json_s_in_the_embedded_ui_program) {
  const auto version = package_version();
  int programs = 0;
  for (const auto& a : packaged_assets().entries()) {
    if (!a.path.starts_with("/assets/index-") || !a.path.ends_with(".js")) continue;
    ++programs;
    auto plain = decompress(a);
    ASSERT_TRUE(plain) << a.path;
    EXPECT_TRUE(carries(*plain, version)) << a.path << " does not carry " << version;
  }
  EXPECT_EQ(programs, 1);
}

}  // namespace
}  // namespace ivrel
