#include "spelling_languages.h"

#include <gtest/gtest.h>

namespace ivrel {
namespace {

using names = std::vector<std::string>;

TEST(spelling_languages, come_from_the_locale_in_its_order_without_codeset_or_modifier) {
  struct row {
    names locale;
    names languages;
  };
  const row rows[] = {
      {{"de_CH.UTF-8", "de_CH", "de.UTF-8", "de", "C"}, {"de_CH", "de"}},
      {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr", "C"}, {"sr_RS", "sr"}},
      {{"pt_BR", "pt", "en_US", "en", "POSIX"}, {"pt_BR", "pt", "en_US", "en"}},
      // The C locale names no language: the checker still gets one.
      {{"C.UTF-8", "C"}, {"en_US"}},
      {{}, {"en_US"}},
  };
  for (const auto& r : rows) EXPECT_EQ(spelling_languages(r.locale), r.languages);
}

}  // namespace
}  // namespace ivrel
