// Asset lookup order and decompression.
#include "assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ivrel {
namespace {

std::vector<unsigned char> pack(const std::string& plain) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, plain.size(),
                                    reinterpret_cast<const uint8_t*>(plain.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

struct fixture_table {
  std::vector<std::vector<unsigned char>> blobs;
  std::vector<asset> entries;

  void add(std::string_view path, const std::string& plain) {
    blobs.push_back(pack(plain));
    entries.push_back({path, "text/html", blobs.back().data(), blobs.back().size(), plain.size()});
  }
};

TEST(asset_table, resolves_exact_then_html_then_index_then_entry_page) {
  fixture_table f;
  f.blobs.reserve(8);
  f.add("/index.html", "entry");
  f.add("/about.html", "about");
  f.add("/docs/index.html", "docs");
  f.add("/assets/app.js", "app");
  f.add("/assets/app.js.html", "shadow");
  asset_table table(f.entries);
  struct row {
    const char* request;
    const char* served;
  };
  const row rows[] = {
      {"/assets/app.js", "/assets/app.js"},  // exact wins over ".html"
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/missing/page", "/index.html"},
      {"/ABOUT", "/index.html"},  // lookups are exact, case included
  };
  for (const auto& r : rows) {
    const asset* a = table.resolve(r.request);
    ASSERT_NE(a, nullptr) << r.request;
    EXPECT_EQ(a->path, r.served) << r.request;
  }
  EXPECT_EQ(table.find("/about"), nullptr);
}

TEST(asset_table, decompresses_to_the_plain_bytes_and_refuses_corrupt_streams) {
  fixture_table f;
  f.blobs.reserve(2);
  std::string big(100000, 'x');
  f.add("/index.html", big);
  auto plain = decompress(f.entries[0]);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, big);

  asset broken = f.entries[0];
  std::vector<unsigned char> garbage(broken.size, 0xAB);
  broken.data = garbage.data();
  EXPECT_FALSE(decompress(broken));
  asset wrong_size = f.entries[0];
  wrong_size.plain_size = big.size() - 1;
  EXPECT_FALSE(decompress(wrong_size));
}

TEST(packaged_assets, hold_the_entry_page_and_the_ui_without_inline_scripts) {
  const auto& table = packaged_assets();
  const asset* index = table.find("/index.html");
  ASSERT_NE(index, nullptr);
  auto html = decompress(*index);
  ASSERT_TRUE(html);
  EXPECT_NE(html->find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_NE(html->find("<title>Ivrel</title>"), std::string::npos);
  // Every script of the entry page is a file of the package, none inline.
  EXPECT_EQ(html->find("<script>"), std::string::npos);
  bool has_js = false;
  for (const auto& a : table.entries()) {
    if (a.path.ends_with(".js")) {
      has_js = true;
      EXPECT_EQ(a.mime, "text/javascript");
    }
    EXPECT_TRUE(decompress(a)) << a.path;
  }
  EXPECT_TRUE(has_js);
  ASSERT_EQ(injected_scripts().size(), 2u);
  for (const auto& s : injected_scripts()) EXPECT_TRUE(s.csp_hash.starts_with("'sha256-"));
}

}  // namespace
}  // namespace ivrel
