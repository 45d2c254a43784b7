// Web images fetched by the host, against local servers on the main context:
// what is fetched, and the addresses that are never reached however named.
#include "commands/web_images.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <optional>
#include <vector>

#include "commands/public_address.h"
#include "image_server.h"

// A resolver that knows one name, "loopback.test", as this machine's
// loopback addresses, and no other: a name whose resolution lands here.
struct FakeResolver {
  GResolver parent;
};
struct FakeResolverClass {
  GResolverClass parent_class;
};
G_DEFINE_TYPE(FakeResolver, fake_resolver, G_TYPE_RESOLVER)

namespace {

GList* fake_lookup(GResolver*, const char* host, GResolverNameLookupFlags, GCancellable*,
                   GError** error) {
  if (g_strcmp0(host, "loopback.test") != 0) {
    g_set_error(error, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "no such name: %s", host);
    return nullptr;
  }
  GList* out = g_list_append(nullptr, g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV6));
  return g_list_append(out, g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
}

GList* fake_lookup_plain(GResolver* r, const char* host, GCancellable* c, GError** e) {
  return fake_lookup(r, host, G_RESOLVER_NAME_LOOKUP_FLAGS_DEFAULT, c, e);
}

void fake_lookup_async(GResolver* r, const char* host, GResolverNameLookupFlags flags,
                       GCancellable* c, GAsyncReadyCallback done, gpointer data) {
  GTask* task = g_task_new(r, c, done, data);
  GError* err = nullptr;
  GList* found = fake_lookup(r, host, flags, c, &err);
  if (found)
    g_task_return_pointer(task, found, reinterpret_cast<GDestroyNotify>(g_resolver_free_addresses));
  else
    g_task_return_error(task, err);
  g_object_unref(task);
}

void fake_lookup_async_plain(GResolver* r, const char* host, GCancellable* c,
                             GAsyncReadyCallback done, gpointer data) {
  fake_lookup_async(r, host, G_RESOLVER_NAME_LOOKUP_FLAGS_DEFAULT, c, done, data);
}

GList* fake_lookup_finish(GResolver*, GAsyncResult* result, GError** error) {
  return static_cast<GList*>(g_task_propagate_pointer(G_TASK(result), error));
}

}  // namespace

static void fake_resolver_init(FakeResolver*) {}
static void fake_resolver_class_init(FakeResolverClass* klass) {
  GResolverClass* r = G_RESOLVER_CLASS(klass);
  r->lookup_by_name = fake_lookup_plain;
  r->lookup_by_name_async = fake_lookup_async_plain;
  r->lookup_by_name_finish = fake_lookup_finish;
  r->lookup_by_name_with_flags = fake_lookup;
  r->lookup_by_name_with_flags_async = fake_lookup_async;
  r->lookup_by_name_with_flags_finish = fake_lookup_finish;
}

namespace ivrel {
namespace {

using test::connection_counter;
using test::image_server;

const std::string k_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)";
const std::string k_png_magic("\x89PNG\r\n\x1a\n", 8);
const std::string k_refused = " is not a public address";

// Listeners on both loopback addresses that count who connects; IPv6's
// stands in for IPv4's where the system has no IPv6.
class loopbacks {
 public:
  loopbacks() : v4_("127.0.0.1") {
    try {
      v6_.emplace("::1");
    } catch (const std::runtime_error&) {
    }
  }
  std::string port(bool v6) const { return std::to_string(v6 && v6_ ? v6_->port() : v4_.port()); }
  // Connections made to either so far.
  int settle() { return v4_.settle() + (v6_ ? v6_->settle() : 0); }

 private:
  connection_counter v4_;
  std::optional<connection_counter> v6_;
};

class web_images : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.answer("/badge.svg", {200, k_svg, ""});
    server_.answer("/fake.png", {200, "<html>not an image</html>", ""});
    server_.answer("/missing.png", {404, "", ""});
    server_.answer("/moved.svg", {302, "", "/badge.svg"});
    server_.answer("/loop", {302, "", "/loop"});
    server_.answer("/to-ftp", {301, "", "ftp://127.0.0.1/badge.svg"});
    server_.answer("/big.svg", {200, k_svg + std::string(200, ' '), ""});
    previous_resolver_ = g_resolver_get_default();
    GResolver* fake = G_RESOLVER(g_object_new(fake_resolver_get_type(), nullptr));
    g_resolver_set_default(fake);
    g_object_unref(fake);
  }
  void TearDown() override {
    g_resolver_set_default(previous_resolver_);
    g_object_unref(previous_resolver_);
  }

  // Plain http, and the test server (but nothing else on this machine) reachable.
  fetch_options reaching_the_server() const {
    return {.allow_http = true,
            .also_reach = [port = server_.port()](const std::string& address, unsigned p) {
              return address == "127.0.0.1" && p == port;
            }};
  }

  // Fetches on a worker thread while this thread serves.
  result<image> fetch(const std::string& url, const fetch_options& options,
                      bool* not_public = nullptr) {
    auto pending =
        std::async(std::launch::async, [&] { return fetch_image(url, options, not_public); });
    while (pending.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
      g_main_context_iteration(nullptr, FALSE);
    return pending.get();
  }

  image_server server_;
  GResolver* previous_resolver_ = nullptr;
};

TEST_F(web_images, plain_http_is_refused_unless_allowed_before_any_request) {
  fetch_options https_only = reaching_the_server();
  https_only.allow_http = false;
  auto refused = fetch(server_.base() + "/badge.svg", https_only);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.message(), "plain HTTP is not allowed for images");
  EXPECT_TRUE(server_.seen().empty());
  auto allowed = fetch(server_.base() + "/badge.svg", reaching_the_server());
  ASSERT_TRUE(allowed) << allowed.message();
  EXPECT_EQ(allowed.value().type, "image/svg+xml");  // by content, not by the server's word
  EXPECT_EQ(allowed.value().bytes, k_svg);
  EXPECT_EQ(server_.seen(), std::vector<std::string>{"/badge.svg"});
}

TEST_F(web_images, follows_redirects_under_the_same_rules_and_checks_the_content) {
  fetch_options http = reaching_the_server();
  http.limit = k_svg.size() + 100;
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
    auto got = fetch(server_.base() + r.path, http);
    if (!r.message) {
      ASSERT_TRUE(got) << r.path << ": " << got.message();
      EXPECT_EQ(got.value().bytes, k_svg);
    } else {
      ASSERT_FALSE(got) << r.path;
      EXPECT_EQ(got.message(), *r.message) << r.path;
    }
  }
  auto from_loop = std::count(server_.seen().begin(), server_.seen().end(), "/loop");
  EXPECT_EQ(from_loop, 6);  // the first request and five redirects
}

TEST_F(web_images, anything_but_a_web_address_is_refused_unfetched) {
  for (const char* url : {"ftp://127.0.0.1/badge.svg", "file:///etc/passwd", "https://",
                          "not an address", "data:image/svg+xml,<svg/>", ""}) {
    auto got = fetch(url, reaching_the_server());
    ASSERT_FALSE(got) << url;
    EXPECT_EQ(got.message(), "not a web address") << url;
  }
  EXPECT_TRUE(server_.seen().empty());
}

TEST_F(web_images, this_machine_is_refused_in_every_spelling_before_any_connection) {
  // What each spelling would reach, were it not refused.
  loopbacks here;
  struct row {
    std::string host;  // as the address spells it
    bool v6;           // reaching [::1] rather than 127.0.0.1
    std::string message;
  };
  const row rows[] = {
      {"127.0.0.1", false, "127.0.0.1" + k_refused},
      {"localhost", false, "localhost" + k_refused},
      {"LocalHost.", false, "LocalHost." + k_refused},
      {"images.localhost", false, "images.localhost" + k_refused},
      {"2130706433", false, "2130706433" + k_refused},
      {"0x7f.1", false, "0x7f.1" + k_refused},
      {"127.1", false, "127.1" + k_refused},
      {"0177.0.0.1", false, "0177.0.0.1" + k_refused},
      {"0x7f000001", false, "0x7f000001" + k_refused},
      {"127.0.0.2", false, "127.0.0.2" + k_refused},
      {"0.0.0.0", false, "0.0.0.0" + k_refused},
      {"[::ffff:127.0.0.1]", false, "::ffff:127.0.0.1" + k_refused},
      {"[::ffff:7f00:1]", false, "::ffff:7f00:1" + k_refused},
      {"[0:0:0:0:0:ffff:127.0.0.1]", false, "0:0:0:0:0:ffff:127.0.0.1" + k_refused},
      {"[::1]", true, "::1" + k_refused},
      {"[0::1]", true, "0::1" + k_refused},
      {"[::]", true, ":: is not a public address"},
      // An escaped host is no web address to the parser at all.
      {"%31%32%37.0.0.1", false, "not a web address"},
  };
  for (const auto& r : rows) {
    for (const char* scheme : {"http://", "https://"}) {
      const std::string url = scheme + r.host + ":" + here.port(r.v6) + "/x.png";
      bool not_public = false;
      auto got = fetch(url, reaching_the_server(), &not_public);
      ASSERT_FALSE(got) << url;
      EXPECT_EQ(got.message(), r.message) << url;
      EXPECT_EQ(not_public, r.message.ends_with(k_refused)) << url;
    }
  }
  EXPECT_EQ(here.settle(), 0);
}

TEST_F(web_images, a_name_is_judged_by_the_addresses_it_resolves_to_before_connecting) {
  loopbacks here;
  for (bool v6 : {false, true}) {
    bool not_public = false;
    auto got = fetch("http://loopback.test:" + here.port(v6) + "/x.png", reaching_the_server(),
                     &not_public);
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.message() == "loopback.test is at ::1, not a public address" ||
                got.message() == "loopback.test is at 127.0.0.1, not a public address")
        << got.message();
    EXPECT_TRUE(not_public);
  }
  EXPECT_EQ(here.settle(), 0);

  // The same name at the server's port: its IPv6 address is refused, its IPv4
  // one is the server the rule lets through.
  auto served = fetch("http://loopback.test:" + std::to_string(server_.port()) + "/badge.svg",
                      reaching_the_server());
  ASSERT_TRUE(served) << served.message();
  EXPECT_EQ(served.value().bytes, k_svg);
}

TEST_F(web_images, a_redirect_into_this_machine_is_refused_before_it_connects) {
  loopbacks here;
  const std::string v4 = here.port(false);
  const std::string v6 = here.port(true);
  struct row {
    std::string path;
    std::string location;
    std::string message;
  };
  const row rows[] = {
      {"/to-v4", "http://127.0.0.1:" + v4 + "/x", "127.0.0.1" + k_refused},
      {"/to-name", "http://localhost:" + v4 + "/x", "localhost" + k_refused},
      {"/to-number", "http://2130706433:" + v4 + "/x", "2130706433" + k_refused},
      {"/to-v6", "http://[::1]:" + v6 + "/x", "::1" + k_refused},
      {"/to-mapped", "https://[::ffff:127.0.0.1]:" + v4 + "/x", "::ffff:127.0.0.1" + k_refused},
      {"/to-resolved", "http://loopback.test:" + v4 + "/x", "loopback.test is at "},
  };
  for (const auto& r : rows) {
    server_.answer(r.path, {302, "", r.location});
    bool not_public = false;
    auto got = fetch(server_.base() + r.path, reaching_the_server(), &not_public);
    ASSERT_FALSE(got) << r.path;
    EXPECT_TRUE(got.message().starts_with(r.message)) << r.path << ": " << got.message();
    EXPECT_TRUE(not_public) << r.path;
  }
  EXPECT_EQ(server_.seen().size(), std::size(rows));  // each redirect asked for once
  EXPECT_EQ(here.settle(), 0);
}

TEST_F(web_images, a_trickling_answer_ends_at_the_whole_fetch_s_deadline) {
  server_.trickle("/slow", k_png_magic);
  fetch_options options = reaching_the_server();
  options.deadline_ms = 300;  // each wait is far shorter than its own timeout
  bool not_public = false;
  auto got = fetch(server_.base() + "/slow.png", options, &not_public);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.message(), "no image within 300 ms");
  EXPECT_FALSE(not_public);
  EXPECT_EQ(server_.most_trickling(), 1u);
  // The server sees the fetch give up.
  while (server_.trickling() > 0) g_main_context_iteration(nullptr, TRUE);
}

TEST(public_address, only_addresses_on_the_public_internet_are_public) {
  const char* const public_ones[] = {
      "93.184.216.34",   "8.8.8.8",        "1.1.1.1",          "172.15.255.255",  "172.32.0.0",
      "100.63.255.255",  "100.128.0.0",    "169.253.255.255",  "223.255.255.255", "2606:4700::1111",
      "2a00:1450::200e", "::ffff:8.8.8.8", "64:ff9b::808:808", "2002:808:808::1", "2001:4860::8888",
  };
  const char* const others[] = {
      // this machine, this network, private and shared
      "127.0.0.1", "127.255.255.254", "0.0.0.0", "0.1.2.3", "10.1.2.3", "172.16.0.1",
      "172.31.255.255", "192.168.1.1", "100.64.0.1", "100.127.255.255",
      // link-local, multicast, broadcast, reserved
      "169.254.169.254", "224.0.0.251", "239.255.255.250", "255.255.255.255", "240.0.0.1",
      // protocol assignments, documentation, benchmarking, old 6to4 relays
      "192.0.0.8", "192.0.2.1", "198.51.100.7", "203.0.113.9", "198.18.0.1", "198.19.255.255",
      "192.88.99.1",
      // IPv6: unspecified, loopback, and IPv4 ones carried inside
      "::", "::1", "::ffff:127.0.0.1", "::ffff:10.0.0.1", "::ffff:169.254.169.254", "::127.0.0.1",
      "64:ff9b::7f00:1", "64:ff9b::a00:1", "64:ff9b:1::1", "2002:7f00:1::1", "2002:c0a8:101::1",
      // link-local, unique-local, site-local, multicast, discard, outside global unicast
      "fe80::1", "fc00::1", "fd12:3456::1", "fec0::1", "ff02::1", "ff0e::1", "100::1", "5f00::1",
      "4000::1",
      // Teredo, benchmarking, documentation
      "2001::1", "2001:2::1", "2001:db8::1", "3fff::1",
      // not addresses at all
      "", "example.com", "1.2.3", "::g"};
  for (const char* a : public_ones) EXPECT_TRUE(is_public_address(a)) << a;
  for (const char* a : others) EXPECT_FALSE(is_public_address(a)) << a;
}

TEST(public_address, reads_an_address_in_any_spelling_the_resolver_takes) {
  const std::pair<const char*, std::optional<std::string>> rows[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"127.1", "127.0.0.1"},
      {"2130706433", "127.0.0.1"},
      {"0x7f.1", "127.0.0.1"},
      {"0x7f000001", "127.0.0.1"},
      {"0177.0.0.01", "127.0.0.1"},
      {"10.1", "10.0.0.1"},
      {"::1", "::1"},
      {"0:0:0:0:0:0:0:1", "::1"},
      {"::ffff:127.0.0.1", "::ffff:127.0.0.1"},
      {"fe80::1%eth0", "fe80::1"},
      {"example.com", std::nullopt},
      {"127.0.0.1.example", std::nullopt},
      {"localhost", std::nullopt},
      {"::g", std::nullopt},
  };
  for (const auto& [host, expected] : rows) EXPECT_EQ(address_literal(host), expected) << host;
}

TEST(public_address, localhost_and_every_name_under_it_mean_this_machine) {
  for (const char* name :
       {"localhost", "LOCALHOST", "localhost.", "images.localhost", "a.b.LocalHost."})
    EXPECT_TRUE(names_this_machine(name)) << name;
  for (const char* name :
       {"notlocalhost", "localhost.com", "localhost..", ".localhost.x", "example.com", ""})
    EXPECT_FALSE(names_this_machine(name)) << name;
}

}  // namespace
}  // namespace ivrel
