// Font lists in the real window: the page leaves out the families the host
// finds nothing for, and the engine lays text out with the same faces as
// with the lists as written — with the user's own fontconfig aliases too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

scratch& dir() {
  static scratch d;
  return d;
}

// The user's fontconfig file (the test's XDG_CONFIG_HOME is its own): one
// name bound strongly to an installed family, one only weakly, which makes
// it a stand-in, not that family.
void write_user_fontconfig() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config_home, nullptr) << "run under in-xvfb.sh";
  std::filesystem::path folder = std::filesystem::path(config_home) / "fontconfig";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "fonts.conf") << R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="strong"><family>Ivrel Strong Alias</family>
    <accept><family>DejaVu Serif</family></accept></alias>
  <alias><family>Ivrel Weak Alias</family>
    <accept><family>DejaVu Serif</family></accept></alias>
</fontconfig>
)";
}

window_app& app() {
  static bool once = [] {
    write_user_fontconfig();
    window_app::configure([](shell::shell_options& o) {
      o.launch = shell::read_ahead({dir().file(
          "fonts.md",
          "# Faces\n\nBody text, *italic* and **bold**, `code`.\n\n```\nblock\n```\n")});
    });
    return true;
  }();
  (void)once;
  return window_app::get();
}

// The width of a sample line laid out with a font list. A family the engine
// finds no face for changes no width when it leads a list; two different
// tails (a monospaced and a serif face) tell every face here from both.
const char* const k_measure = R"(
const width = (list) => {
  const span = document.createElement("span");
  span.style.cssText = "position:absolute;white-space:nowrap;font-size:40px;font-family:" + list;
  span.textContent = "Hamburgefonstiv 0123 WAVY";
  document.body.append(span);
  const w = span.getBoundingClientRect().width;
  span.remove();
  return w;
};
// As the page's lists write them: names quoted, "-apple-system" as it stands.
const quoted = (f) => (f.startsWith("-") ? f : '"' + f + '"');
)";

TEST(fonts, the_host_leaves_out_just_the_families_the_engine_finds_no_face_for) {
  json got = app().js(std::string(k_measure) + R"(
const names = ["DejaVu Serif", "Ivrel Strong Alias", "Ivrel Weak Alias", "Ivrel Nowhere",
               "-apple-system", "BlinkMacSystemFont", "Segoe UI", "Roboto", "Menlo", "Cascadia Code",
               "Source Code Pro", "Consolas", "DejaVu Sans Mono"];
const unresolved = await window.__IVREL__.invoke("shell:fonts.unresolved", { families: names });
const tails = ["monospace", "serif"].map((tail) => [tail, width(tail)]);
const faceless = names.filter((n) => tails.every(([tail, w]) => width(quoted(n) + ", " + tail) === w));
return { unresolved, faceless };
)");
  ASSERT_TRUE(got["unresolved"].is_array()) << got.dump();
  EXPECT_EQ(got["unresolved"], got["faceless"]);
  // The machine's own fonts aside, the aliases answer as fontconfig binds them.
  auto has = [&](const char* name) {
    for (const auto& n : got["unresolved"])
      if (n == name) return true;
    return false;
  };
  EXPECT_FALSE(has("DejaVu Serif"));
  EXPECT_FALSE(has("Ivrel Strong Alias"));
  EXPECT_TRUE(has("Ivrel Weak Alias"));
  EXPECT_TRUE(has("Ivrel Nowhere"));
}

TEST(fonts, the_pages_lists_leave_out_what_the_system_lacks_and_keep_their_faces) {
  ASSERT_TRUE(app().wait_for("!!document.querySelector('article.doc h1')", 20));
  json got = app().js(std::string(k_measure) + R"(
const written = "-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif";
const mono = "ui-monospace, Menlo, monospace";
const unresolved = await window.__IVREL__.invoke("shell:fonts.unresolved",
  { families: ["-apple-system", "BlinkMacSystemFont", "Segoe UI", "Roboto", "Menlo"] });
const family = (sel) => getComputedStyle(document.querySelector(sel)).fontFamily;
return {
  unresolved,
  body: family("body"),
  doc: family("article.doc p"),
  code: family("article.doc p code"),
  block: family("article.doc pre code"),
  sameBody: width(family("article.doc p")) === width(written),
  sameCode: width(family("article.doc pre code")) === width(mono),
};
)");
  ASSERT_TRUE(got["unresolved"].is_array()) << got.dump();
  auto lacks_unresolved = [&](const char* part) {
    std::string list = got[part];
    for (const auto& name : got["unresolved"])
      EXPECT_EQ(list.find(name.get<std::string>()), std::string::npos) << part << ": " << list;
  };
  for (const char* part : {"body", "doc"}) {
    lacks_unresolved(part);
    EXPECT_NE(got[part].get<std::string>().find("sans-serif"), std::string::npos) << part;
  }
  for (const char* part : {"code", "block"}) {
    lacks_unresolved(part);
    EXPECT_NE(got[part].get<std::string>().find("monospace"), std::string::npos) << part;
  }
  EXPECT_EQ(got["sameBody"], true);
  EXPECT_EQ(got["sameCode"], true);
}

}  // namespace
}  // namespace ivrel::testing
