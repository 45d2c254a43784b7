// Web images fetched by the host, against a local server on the main context.
#include "commands/web_images.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <future>
#include <map>
#include <vector>

namespace ivrel {
namespace {

const std::string k_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)";

// One canned answer per path: a status, a body and its type, or a redirect.
struct canned {
  unsigned status = 200;
  std::string body;
  std::string location;
};

class web_images : public ::testing::Test {
 protected:
  void SetUp() override {
    answers_ = {
        {"/badge.svg", {200, k_svg, ""}},
        {"/fake.png", {200, "<html>not an image</html>", ""}},
        {"/missing.png", {404, "", ""}},
        {"/moved.svg", {302, "", "/badge.svg"}},
        {"/loop", {302, "", "/loop"}},
        {"/to-ftp", {301, "", "ftp://127.0.0.1/badge.svg"}},
        {"/big.svg", {200, k_svg + std::string(200, ' '), ""}},
    };
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(
        server_, nullptr,
        +[](SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
          auto* self = static_cast<web_images*>(data);
          self->seen_.emplace_back(path);
          auto it = self->answers_.find(path);
          if (it == self->answers_.end()) {
            soup_server_message_set_status(msg, 404, nullptr);
            return;
          }
          const canned& c = it->second;
          soup_server_message_set_status(msg, c.status, nullptr);
          if (!c.location.empty())
            soup_message_headers_append(soup_server_message_get_response_headers(msg), "Location",
                                        c.location.c_str());
          if (!c.body.empty())
            soup_server_message_set_response(msg, "image/png", SOUP_MEMORY_COPY, c.body.data(),
                                             c.body.size());
        },
        this, nullptr);
    GError* err = nullptr;
    ASSERT_TRUE(soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &err));
    GSList* uris = soup_server_get_uris(server_);
    base_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  void TearDown() override { g_object_unref(server_); }

  // Fetches on a worker thread while this thread serves.
  result<image> fetch(const std::string& url, fetch_options options) {
    auto pending = std::async(std::launch::async, [&] { return fetch_image(url, options); });
    while (pending.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
      g_main_context_iteration(nullptr, FALSE);
    return pending.get();
  }

  std::map<std::string, canned> answers_;
  std::vector<std::string> seen_;
  SoupServer* server_ = nullptr;
  std::string base_;
};

TEST_F(web_images, plain_http_is_refused_unless_allowed_before_any_request) {
  auto refused = fetch(base_ + "/badge.svg", {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.message(), "plain HTTP is not allowed for images");
  EXPECT_TRUE(seen_.empty());
  auto allowed = fetch(base_ + "/badge.svg", {.allow_http = true});
  ASSERT_TRUE(allowed) << allowed.message();
  EXPECT_EQ(allowed.value().type, "image/svg+xml");  // by content, not by the server's word
  EXPECT_EQ(allowed.value().bytes, k_svg);
  EXPECT_EQ(seen_, std::vector<std::string>{"/badge.svg"});
}

TEST_F(web_images, follows_redirects_under_the_same_rules_and_checks_the_content) {
  fetch_options http{.allow_http = true, .limit = k_svg.size() + 100};
  struct row {
    std::string path;
    std::optional<std::string> message;  // nullopt: the badge
  };
  const row rows[] = {
      {"/moved.svg", std::nullopt},
      {"/fake.png", "not an image"},
      {"/missing.png", "the server answered 404"},
      {"/loop", "too many redirects"},
      {"/to-ftp", "not a web address"},
      {"/big.svg", "larger than the 50 MB image limit"},
  };
  for (const auto& r : rows) {
    auto got = fetch(base_ + r.path, http);
    if (!r.message) {
      ASSERT_TRUE(got) << r.path << ": " << got.message();
      EXPECT_EQ(got.value().bytes, k_svg);
    } else {
      ASSERT_FALSE(got) << r.path;
      EXPECT_EQ(got.message(), *r.message) << r.path;
    }
  }
  auto from_loop = std::count(seen_.begin(), seen_.end(), "/loop");
  EXPECT_EQ(from_loop, 6);  // the first request and five redirects
}

TEST_F(web_images, anything_but_a_web_address_is_refused_unfetched) {
  for (const char* url : {"ftp://127.0.0.1/badge.svg", "file:///etc/passwd", "https://",
                          "not an address", "data:image/svg+xml,<svg/>", ""}) {
    auto got = fetch(url, {.allow_http = true});
    ASSERT_FALSE(got) << url;
    EXPECT_EQ(got.message(), "not a web address") << url;
  }
  EXPECT_TRUE(seen_.empty());
}

}  // namespace
}  // namespace ivrel
