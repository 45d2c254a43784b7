// font_families: which named families a fontconfig set-up resolves, as the
// web engine's lookup does, so the page may leave the others out of its lists.
#include "font_families.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch.h"

namespace ivrel::shell {
namespace {

using test::scratch;

constexpr const char* k_face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A configuration holding one face (DejaVu Sans) and aliases bound to it.
class font_families : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(k_face)) GTEST_SKIP() << "needs fonts-dejavu-core";
    std::filesystem::create_directories(dir_.at("fonts"));
    std::filesystem::copy_file(k_face, dir_.at("fonts/DejaVuSans.ttf"));
    std::string xml = "<fontconfig><dir>" + dir_.at("fonts") + "</dir><cachedir>" +
                      dir_.at("cache") + "</cachedir>" +
                      // Put before the name: counts, as the engine keeps it.
                      "<alias><family>Ivrel Preferred</family>"
                      "<prefer><family>DejaVu Sans</family></prefer></alias>"
                      // After it, weakly: a stand-in, not the family.
                      "<alias><family>Ivrel Accepted</family>"
                      "<accept><family>DejaVu Sans</family></accept></alias>"
                      // After it, strongly: the family's other name.
                      "<alias binding=\"strong\"><family>Ivrel Strong</family>"
                      "<accept><family>DejaVu Sans</family></accept></alias>"
                      "</fontconfig>";
    config_ = FcConfigCreate();
    ASSERT_TRUE(FcConfigParseAndLoadFromMemory(
        config_, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue));
    ASSERT_TRUE(FcConfigBuildFonts(config_));
  }
  void TearDown() override {
    if (config_) FcConfigDestroy(config_);
  }

  scratch dir_;
  FcConfig* config_ = nullptr;
};

TEST_F(font_families, resolves_installed_names_and_strong_aliases_only) {
  struct row {
    const char* family;
    bool resolves;
  };
  for (const row& r : {
           row{"DejaVu Sans", true},
           row{"dejavu sans", true},
           row{"Ivrel Preferred", true},
           row{"Ivrel Strong", true},
           row{"Ivrel Accepted", false},
           row{"Segoe UI", false},
           row{"DejaVu", false},
           row{"", false},
       })
    EXPECT_EQ(family_resolves(r.family, config_), r.resolves) << r.family;
}

TEST_F(font_families, reports_only_names_the_engine_would_look_up) {
  // Generic names, system keywords, the engine's own names and its pairs (it
  // tries Arial for a missing Helvetica) stay, whatever fontconfig says of them.
  std::vector<std::string> asked = {
      "Segoe UI",    "sans-serif",   "ui-monospace", "-apple-system", "Helvetica",
      "DejaVu Sans", "Menlo",        "system-ui",    "Ivrel Strong",  "Times New Roman",
      "MONOSPACE",   "-webkit-body", "Roboto"};
  EXPECT_EQ(unresolved_families(asked, config_),
            (std::vector<std::string>{"Segoe UI", "-apple-system", "Menlo", "Roboto"}));
  EXPECT_TRUE(unresolved_families({}, config_).empty());
  EXPECT_TRUE(unresolved_families({std::string("Men\0lo", 6)}, config_).empty());
}

}  // namespace
}  // namespace ivrel::shell
