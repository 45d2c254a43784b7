// Image sniffing, checked image reads (what reaches the page through an image
// address) and the image space's addresses.
#include "commands/images.h"

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "image_server.h"

namespace ivrel {
namespace {

using test::scratch;
using namespace std::string_literals;

// A real 2 × 3 PNG.
const std::string& k_png = test::tiny_png();
const std::string k_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)";

std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

TEST(sniff_image, knows_each_format_by_content_and_nothing_else) {
  struct row {
    const char* name;
    std::string head;
    std::optional<std::string_view> type;
  };
  const std::string bmp = "BM" + std::string(12, '\0') + bytes({40, 0, 0, 0}) + "....";
  const std::string ico = bytes({0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0}) + "12345678";
  const row rows[] = {
      {"png", k_png, "image/png"},
      {"png cut short", k_png.substr(0, 6), std::nullopt},
      {"jpeg", bytes({0xff, 0xd8, 0xff, 0xe0}) + "JFIF", "image/jpeg"},
      {"gif87a", "GIF87a\x01\x00"s, "image/gif"},
      {"gif89a", "GIF89a\x01\x00"s, "image/gif"},
      {"not quite gif", "GIF90a\x01\x00"s, std::nullopt},
      {"webp", "RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
      {"riff wave", "RIFF\x10\0\0\0WAVEfmt "s, std::nullopt},
      {"avif major brand", bytes({0, 0, 0, 28}) + "ftypavif\0\0\0\0mif1miafavif"s, "image/avif"},
      {"avif compatible brand", bytes({0, 0, 0, 24}) + "ftypmif1" + std::string(4, '\0') + "avis",
       "image/avif"},
      {"mp4", bytes({0, 0, 0, 24}) + "ftypisom" + std::string(4, '\0') + "mp41", std::nullopt},
      {"bmp", bmp, "image/bmp"},
      {"text starting BM", "BMW owners' notes, 2024 edition", std::nullopt},
      {"ico", ico, "image/x-icon"},
      {"icon directory without icons", bytes({0, 0, 1, 0, 0, 0}) + std::string(16, '\0'),
       std::nullopt},
      {"svg", k_svg, "image/svg+xml"},
      {"svg after prolog, comment and doctype",
       "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE svg PUBLIC "
       "\"-//W3C//DTD SVG 1.1//EN\" \"svg11.dtd\">\n<svg>",
       "image/svg+xml"},
      {"svg after a doctype with an internal subset",
       "<!DOCTYPE svg [ <!ENTITY a \"<b>\"> ]>\n<svg\n>", "image/svg+xml"},
      {"another element named svg-like", "<svgfoo/>", std::nullopt},
      {"html holding an svg", "<html><body><svg></svg></body></html>", std::nullopt},
      {"xml of another kind", "<?xml version=\"1.0\"?><feed/>", std::nullopt},
      {"comment that never ends", "<!-- <svg>", std::nullopt},
      {"svg too far in", "<!--" + std::string(k_svg_head_bytes, '-') + "-->" + k_svg, std::nullopt},
      {"password file", "root:x:0:0:root:/root:/bin/bash\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(sniff_image(r.head), r.type) << r.name;
}

TEST(read_image, serves_regular_image_files_whatever_their_names) {
  scratch dir;
  const std::string gif = "GIF89a" + std::string(40, '\x01');
  struct row {
    std::string path;
    std::string type;
    std::string bytes;
  };
  const row rows[] = {
      {dir.file("img/a.png", k_png), "image/png", k_png},
      {dir.file("picture.txt", k_png), "image/png", k_png},
      {dir.file("diagram.svg", k_svg), "image/svg+xml", k_svg},
      {dir.file("no-extension", gif), "image/gif", gif},
      {dir.link("img/a.png", "link.png"), "image/png", k_png},
  };
  for (const auto& r : rows) {
    auto got = read_image(r.path);
    ASSERT_TRUE(got) << r.path << ": " << got.message();
    EXPECT_EQ(got.value().type, r.type) << r.path;
    EXPECT_EQ(got.value().bytes, r.bytes) << r.path;
  }
}

TEST(read_image, refuses_every_other_file_without_waiting) {
  scratch dir;
  struct row {
    std::string path;
    std::string message;
  };
  const row rows[] = {
      {dir.file("fake.png", "I am text in a picture's name.\n"), "not an image"},
      {dir.file("page.svg", "<html><script>alert(1)</script></html>"), "not an image"},
      {dir.file("empty.png", ""), "not an image"},
      {dir.at("missing.png"), "No such file or directory (os error 2)"},
      {dir.dir("folder.png"), "not a regular file"},
      {dir.fifo("pipe.png"), "not a regular file"},
      {dir.link(dir.at("pipe.png"), "to-pipe.png"), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {dir.socket("socket.png"), "No such device or address (os error 6)"},
      {dir.sparse("huge.png", off_t{50} * 1024 * 1024 + 1), "larger than the 50 MB image limit"},
      {std::string("/x\0y.png", 8), "file name contained an unexpected NUL byte"},
  };
  for (const auto& r : rows) {
    auto got = read_image(r.path);
    ASSERT_FALSE(got) << r.path;
    EXPECT_EQ(got.message(), r.message) << r.path;
  }
  // The limit is the size allowed, not one byte less.
  EXPECT_TRUE(read_image(dir.file("b.png", k_png), k_png.size()));
  EXPECT_EQ(read_image(dir.at("b.png"), k_png.size() - 1).message(),
            "larger than the 50 MB image limit");
}

// A reader over `content` that counts what it was asked for.
struct counting_reader {
  std::string content;
  std::size_t taken = 0;
  image_reader reader() {
    return [this](char* into, std::size_t n) -> result<std::size_t> {
      std::size_t k = std::min(n, content.size() - taken);
      std::copy_n(content.data() + taken, k, into);
      taken += k;
      return k;
    };
  }
};

TEST(read_checked_image, reads_no_more_than_the_check_needs) {
  struct row {
    const char* name;
    std::string content;
    bool image;
    std::size_t most;  // the most bytes taken
  };
  const std::string long_tail(1 << 20, 'x');
  const row rows[] = {
      {"text", "root:x:0:0:root:/root:/bin/bash\n" + long_tail, false, k_magic_bytes},
      {"binary", std::string(8, '\0') + long_tail, false, k_magic_bytes},
      {"markup that is not svg", "<html>" + long_tail, false, k_svg_head_bytes},
      {"svg", k_svg + long_tail, true, k_svg.size() + long_tail.size()},
  };
  for (const auto& r : rows) {
    counting_reader source{r.content};
    auto got = read_checked_image(source.reader());
    EXPECT_EQ(static_cast<bool>(got), r.image) << r.name;
    EXPECT_LE(source.taken, r.most) << r.name;
  }
  auto broken = read_checked_image([](char*, std::size_t) -> result<std::size_t> {
    return fail("Input/output error (os error 5)");
  });
  EXPECT_EQ(broken.message(), "Input/output error (os error 5)");
  // Content that goes on past the limit, with no size told before.
  counting_reader endless{k_png + std::string(100, '\0')};
  EXPECT_EQ(read_checked_image(endless.reader(), 100).message(),
            "larger than the 50 MB image limit");
}

// The billion-laughs attack: nine levels of ten references, 3 GB once expanded.
std::string entity_bomb() {
  std::string svg = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a \"lol\">\n";
  for (char c = 'b'; c <= 'j'; ++c) {
    svg += "<!ENTITY "s + c + " \"";
    for (int i = 0; i < 10; ++i) svg += "&"s + static_cast<char>(c - 1) + ";";
    svg += "\">\n";
  }
  return svg + "]>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><text>&j;</text></svg>\n";
}

TEST(declares_entities, finds_an_internal_subset_or_a_declaration_anywhere) {
  struct row {
    const char* name;
    std::string svg;
    bool declares;
  };
  const row rows[] = {
      {"billion laughs", entity_bomb(), true},
      {"an empty internal subset", "<!DOCTYPE svg []><svg/>", true},
      {"a lower-case doctype with a subset", "<!doctype svg\n[ <!-- x --> ]><svg/>", true},
      {"a declaration in the body", k_svg + "<!EnTiTy x \"y\">", true},
      {"a second doctype with a subset", "<!DOCTYPE svg><!DOCTYPE svg [ ]><svg/>", true},
      {"plain svg", k_svg, false},
      {"the usual public doctype",
       "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
       "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n" +
           k_svg,
       false},
      {"a bracket after the doctype ends", "<!DOCTYPE svg><svg><text>[1]</text></svg>", false},
      {"character and built-in references", "<svg><text>&amp;&#x41;&lt;</text></svg>", false},
      {"a doctype never closed", "<!DOCTYPE svg", false},
  };
  for (const auto& r : rows) EXPECT_EQ(declares_entities(r.svg), r.declares) << r.name;
}

TEST(read_image, refuses_an_svg_that_declares_entities_and_serves_one_that_does_not) {
  scratch dir;
  EXPECT_LT(entity_bomb().size(), 700u);
  auto bomb = read_image(dir.file("bomb.svg", entity_bomb()));
  ASSERT_FALSE(bomb);
  EXPECT_EQ(bomb.message(), k_svg_entities);
  // Found past the first 4 kB too, where the check for an SVG no longer looks.
  auto late = read_image(dir.file("late.svg", k_svg + std::string(8192, ' ') + "<!ENTITY x 'y'>"));
  EXPECT_EQ(late.message(), k_svg_entities);
  // A PNG's bytes may hold the same text: only markup is judged.
  auto png = read_image(dir.file("a.png", k_png + "<!ENTITY x 'y'>"));
  EXPECT_TRUE(png) << png.message();
  auto fine = read_image(dir.file("fine.svg", "<!DOCTYPE svg>\n" + k_svg));
  ASSERT_TRUE(fine) << fine.message();
  EXPECT_EQ(fine.value().type, "image/svg+xml");
}

TEST(image_source_of, reads_file_paths_and_web_addresses_and_nothing_else) {
  using kind = image_source::kind;
  struct row {
    std::string path;
    std::optional<std::pair<kind, std::string>> source;
  };
  const row rows[] = {
      {"/.image/file/home/me/img/a.png", std::pair{kind::file, "/home/me/img/a.png"}},
      {"/.image/file/caf%C3%A9/x%20y.png", std::pair{kind::file, "/caf\xC3\xA9/x y.png"}},
      {"/.image/file/bad%FF.png", std::pair{kind::file, "/bad\xFF.png"}},
      {"/.image/file/a%2fb%25", std::pair{kind::file, "/a/b%"}},
      {"/.image/web/https%3A%2F%2Fexample.com%2Fbadge.svg%3Fv%3D1",
       std::pair{kind::web, "https://example.com/badge.svg?v=1"}},
      {"/.image/file/x%00.png", std::nullopt},
      {"/.image/file/x%G1.png", std::nullopt},
      {"/.image/file/x%2", std::nullopt},
      {"/.image/file/", std::nullopt},
      {"/.image/file", std::nullopt},
      {"/.image/web/", std::nullopt},
      {"/.image/other/a.png", std::nullopt},
      {"/.imagefile/a.png", std::nullopt},
      {"/index.html", std::nullopt},
  };
  for (const auto& r : rows) {
    auto got = image_source_of(r.path);
    ASSERT_EQ(got.has_value(), r.source.has_value()) << r.path;
    if (!got) continue;
    EXPECT_EQ(got->what, r.source->first) << r.path;
    EXPECT_EQ(got->target, r.source->second) << r.path;
  }
}

}  // namespace
}  // namespace ivrel
