// The off-page diagram drawing's rules, case by case: the page's requests,
// the diagram page's answers and what the diagram view may load.
#include "diagram_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace ivrel {
namespace {

using nlohmann::json;

TEST(diagram_request_of, takes_a_source_a_theme_and_an_id_and_names_what_is_missing) {
  const std::string source = "graph TD; A-->B";
  struct row {
    const char* what;
    json args;
    const char* refusal;  // null when taken
  };
  const std::string theme = "diagram.draw needs a theme, \"dark\" or \"light\"";
  const std::string id = "diagram.draw needs an id: a letter, then letters, digits, \"-\" or \"_\"";
  const row rows[] = {
      {"a dark drawing",
       {{"source", source}, {"theme", "dark"}, {"id", "ivrel-diagram-1"}},
       nullptr},
      {"a light drawing", {{"source", source}, {"theme", "light"}, {"id", "d_2"}}, nullptr},
      {"an empty source", {{"source", ""}, {"theme", "dark"}, {"id", "a"}}, nullptr},
      {"no source", {{"theme", "dark"}, {"id", "a"}}, "diagram.draw needs the diagram's source"},
      {"a source that is no text",
       {{"source", 1}, {"theme", "dark"}, {"id", "a"}},
       "diagram.draw needs the diagram's source"},
      {"a source too long",
       {{"source", std::string(k_diagram_source_limit + 1, 'x')}, {"theme", "dark"}, {"id", "a"}},
       "diagram.draw takes a source of at most 256 KiB"},
      {"no theme", {{"source", source}, {"id", "a"}}, theme.c_str()},
      {"another theme", {{"source", source}, {"theme", "forest"}, {"id", "a"}}, theme.c_str()},
      {"a theme that is no text",
       {{"source", source}, {"theme", true}, {"id", "a"}},
       theme.c_str()},
      {"no id", {{"source", source}, {"theme", "dark"}}, id.c_str()},
      {"an empty id", {{"source", source}, {"theme", "dark"}, {"id", ""}}, id.c_str()},
      {"an id starting with a digit",
       {{"source", source}, {"theme", "dark"}, {"id", "1a"}},
       id.c_str()},
      {"an id that breaks out of a selector",
       {{"source", source}, {"theme", "dark"}, {"id", "a{}*{fill:red"}},
       id.c_str()},
      {"an id of markup",
       {{"source", source}, {"theme", "dark"}, {"id", "a\"><script>"}},
       id.c_str()},
      {"an id too long",
       {{"source", source}, {"theme", "dark"}, {"id", std::string(65, 'a')}},
       id.c_str()},
  };
  for (const auto& r : rows) {
    auto request = diagram_request_of(r.args);
    if (!r.refusal) {
      ASSERT_TRUE(request) << r.what << ": " << request.message();
      EXPECT_EQ(request.value().source, r.args["source"]) << r.what;
      EXPECT_EQ(request.value().dark, r.args["theme"] == "dark") << r.what;
      EXPECT_EQ(request.value().id, r.args["id"]) << r.what;
    } else {
      ASSERT_FALSE(request) << r.what;
      EXPECT_EQ(request.message(), r.refusal) << r.what;
    }
  }
}

TEST(drawing_of, answers_the_svg_or_the_reason_there_is_none) {
  const std::string long_reason(400, 'e');
  struct row {
    const char* what;
    std::string answer;
    bool drawn;
    std::string text;  // the SVG text, or the reason
  };
  const row rows[] = {
      {"a drawing", R"({"svg":"<svg id=\"d\"></svg>"})", true, "<svg id=\"d\"></svg>"},
      {"mermaid's reason", R"({"error":"Parse error on line 2"})", false, "Parse error on line 2"},
      {"an empty reason", R"({"error":""})", false, "mermaid gave no reason"},
      {"a long reason, cut", json{{"error", long_reason}}.dump(), false,
       std::string(300, 'e') + "…"},
      {"a long reason cut between the bytes of a letter",
       json{{"error", std::string(299, 'e') + "é"}}.dump(), false, std::string(299, 'e') + "…"},
      {"a drawing at its limit", json{{"svg", std::string(k_diagram_svg_limit, 's')}}.dump(), true,
       std::string(k_diagram_svg_limit, 's')},
      {"a drawing past its limit", json{{"svg", std::string(k_diagram_svg_limit + 1, 's')}}.dump(),
       false, "the drawing is too large (9 MiB; at most 8 MiB)"},
      {"an answer far past it", std::string(k_diagram_svg_limit * 2, ' '), false,
       "the drawing is too large (16 MiB; at most 8 MiB)"},
      {"no JSON", "<svg/>", false, "the diagram page answered no drawing"},
      {"a drawing that is no text", R"({"svg":1})", false, "the diagram page answered no drawing"},
      {"neither", R"({"other":"x"})", false, "the diagram page answered no drawing"},
      {"not an object", R"(["<svg/>"])", false, "the diagram page answered no drawing"},
  };
  for (const auto& r : rows) {
    auto drawing = drawing_of(r.answer);
    ASSERT_EQ(drawing.ok(), r.drawn) << r.what;
    EXPECT_EQ(r.drawn ? drawing.value() : drawing.message(), r.text) << r.what;
  }
}

TEST(diagram_view_load, serves_the_diagram_page_its_own_files_and_the_image_space_only) {
  using enum diagram_load;
  struct row {
    const char* uri;
    diagram_load load;
  };
  const row rows[] = {
      {"ivrel://diagram/diagram.html", page_file},
      {"ivrel://diagram/diagram.html?x#y", page_file},
      {"ivrel://diagram/assets/diagram-Ab12.js", page_file},
      {"ivrel://diagram/assets/mermaid.core-Xy.js", page_file},
      {"ivrel://diagram/.image/web/https%3A%2F%2Fexample.com%2Fa.png", own_image},
      // The diagram page reads no local file, image or not.
      {"ivrel://diagram/.image/file/home/me/a.png", refused},
      {"ivrel://localhost/.image/file/home/me/a.png", refused},
      {"ivrel://localhost/.image/web/https%3A%2F%2Fexample.com%2Fa.png", app_image},
      // The app's own pages and scripts, whatever origin names them.
      {"ivrel://diagram/index.html", refused},
      {"ivrel://diagram/", refused},
      {"ivrel://diagram", refused},
      {"ivrel://diagram/assets/../index.html", refused},
      {"ivrel://localhost/index.html", refused},
      {"ivrel://localhost/diagram.html", refused},
      {"ivrel://localhost/assets/index-Ab12.js", refused},
      {"ivrel://diagramx/diagram.html", refused},
      {"ivrel://diagram.evil/diagram.html", refused},
      {"ivrel://localhost.evil/.image/web/x", refused},
      {"https://example.com/diagram.html", refused},
      {"file:///etc/passwd", refused},
  };
  for (const auto& r : rows) EXPECT_EQ(diagram_view_load(r.uri, "diagram.html"), r.load) << r.uri;
}

}  // namespace
}  // namespace ivrel
