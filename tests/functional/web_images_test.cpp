// Web images in the real window, from local test servers the host may reach
// for these tests alone: nothing reaches a server until the reader allows the
// document's web images, whatever in the document asks; this machine's other
// addresses are never reached and the status line says why; each image is
// asked for once, shown or not; and images that trickle in hold up no command
// and end at their deadline.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "harness.h"
#include "image_server.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;
using test::connection_counter;
using test::image_server;

// A real 2 × 3 PNG.
const std::string& k_png = test::tiny_png();

// How long one web image may take in all, here.
constexpr unsigned k_deadline_ms = 2000;

// The servers' ports the host may reach on 127.0.0.1 (and no other address
// of this machine); the image workers ask while the tests change them.
class reachable_ports {
 public:
  void add(unsigned port) {
    std::lock_guard lock(mutex_);
    ports_.insert(port);
  }
  void remove(unsigned port) {
    std::lock_guard lock(mutex_);
    ports_.erase(port);
  }
  bool contains(unsigned port) {
    std::lock_guard lock(mutex_);
    return ports_.contains(port);
  }

 private:
  std::mutex mutex_;
  std::set<unsigned> ports_;
};

reachable_ports& reachable() {
  static reachable_ports ports;
  return ports;
}

window_app& app() {
  static bool once = [] {
    window_app::configure([](shell::shell_options& o) {
      o.image_reach = [](const std::string& address, unsigned port) {
        return address == "127.0.0.1" && reachable().contains(port);
      };
      o.image_deadline_ms = k_deadline_ms;
    });
    return true;
  }();
  (void)once;
  return window_app::get();
}

// A server the host may reach, with a real image at each of `paths`.
struct reachable_server : image_server {
  explicit reachable_server(std::initializer_list<const char*> paths) {
    reachable().add(port());
    for (const char* p : paths) answer(p, {200, k_png, ""});
  }
  ~reachable_server() { reachable().remove(port()); }
  reachable_server(const reachable_server&) = delete;
  reachable_server& operator=(const reachable_server&) = delete;

  // The image space's address of this server's `path`, as the page would write it.
  std::string space(const std::string& path) const {
    char* escaped = g_uri_escape_string((base() + path).c_str(), nullptr, FALSE);
    std::string out = "/.image/web/" + std::string(escaped);
    g_free(escaped);
    return out;
  }
  bool saw(const std::string& path) const {
    return std::find(seen().begin(), seen().end(), path) != seen().end();
  }
};

// Web images may come over plain http, as View ▸ "Allow plain-HTTP images" says.
void allow_http_images() {
  g_action_group_change_action_state(G_ACTION_GROUP(g_application_get_default()), "http-images",
                                     g_variant_new_boolean(TRUE));
  ASSERT_TRUE(app().wait_for("localStorage.getItem('ivrel:httpImages') === 'true'"));
}

// Asks the image space for `path` from the page: the status, or "refused".
json ask(const std::string& path) {
  return app().js(R"(
    try { return (await fetch(args.path)).status; } catch { return "refused"; })",
                  {{"path", path}});
}

// Each image's alt text with its natural width, or its placeholder kind.
const char* const k_images = R"(
  return Object.fromEntries([...document.querySelectorAll("article.doc img")].map((i) => [
    i.alt, i.getAttribute("data-placeholder") ?? (i.complete ? i.naturalWidth : "loading"),
  ]));)";

const char* const k_bar = "document.querySelector('.remote-bar')";

TEST(web_images, reach_no_server_until_the_reader_allows_whatever_in_the_document_asks) {
  app();
  reset_window();
  allow_http_images();
  reachable_server server({"/plain.png", "/set.png", "/shape.png", "/direct.png"});
  test::scratch dir;
  dir.file("local.png", k_png);
  // The srcset list that the engine once read as two candidates and the page
  // as one, and a diagram whose image shape asks the image space itself.
  std::string doc = dir.file(
      "web.md", "# Web\n\n![plain](" + server.base() + "/plain.png)\n\n" +
                    "<img alt=\"hostile\" src=\"local.png\" srcset=\"local.png z," +
                    server.space("/hostile.png") + "\">\n\n" + "<img alt=\"set\" srcset=\"" +
                    server.base() + "/set.png 2x\">\n\n" +
                    "```mermaid\nflowchart LR\n  A@{ img: \"" + server.space("/shape.png") +
                    "\", label: \"shape\", w: 30, h: 30 }\n```\n");
  open_through_dialog(doc);
  ASSERT_TRUE(
      app().wait_for(std::string(k_bar) + "?.textContent === 'Remote images blocked — Load'"));
  // The diagram has asked for its image by the time it shows, drawn or not.
  ASSERT_TRUE(
      app().wait_for("document.querySelector('figure.ivrel-diagram img, "
                     "figure.ivrel-diagram .ivrel-diagram-error') !== null"));
  EXPECT_EQ(ask(server.space("/direct.png")), "refused");
  EXPECT_EQ(app().js(k_images), json({{"plain", "remote"}, {"hostile", 2}, {"set", "remote"}}));
  EXPECT_EQ(server.seen(), std::vector<std::string>{}) << "with the bar showing";
  app().screenshot("web-images-blocked");

  click_in(".remote-bar", "Load");
  ASSERT_TRUE(app().wait_for(std::string(k_bar) + " === null"));
  ASSERT_TRUE(app().pump_until(
      [&] {
        return server.saw("/plain.png") && server.saw("/set.png") && server.saw("/shape.png");
      },
      20))
      << json(server.seen()).dump();
  ASSERT_TRUE(app().wait_for(
      "[...document.querySelectorAll('article.doc img')].every((i) => i.complete && "
      "i.naturalWidth > 0) && document.querySelector('figure.ivrel-diagram img') !== null"))
      << app().js(k_images).dump();
  EXPECT_EQ(ask(server.space("/direct.png")), 200);
  // A list the page cannot read as the engine does stays out, allowed or not.
  EXPECT_FALSE(server.saw("/hostile.png"));

  // Another document: the host has dropped the grant before it shows.
  open_through_dialog(dir.file("other.md", "# Other\n\n![w](" + server.base() + "/plain.png)\n"));
  ASSERT_TRUE(app().wait_for(std::string(k_bar) + " !== null"));
  EXPECT_EQ(ask(server.space("/direct.png")), "refused");
}

TEST(web_images, never_reach_this_machine_and_say_why) {
  app();
  reset_window();
  allow_http_images();
  reachable_server server({});
  connection_counter here("127.0.0.1");
  const std::string port = std::to_string(here.port());
  server.answer("/moved.png", {302, "", "http://127.0.0.1:" + port + "/x.png"});
  test::scratch dir;
  app().js("localStorage.setItem('ivrel:remoteImages', 'true');");
  g_action_group_change_action_state(G_ACTION_GROUP(g_application_get_default()), "remote-images",
                                     g_variant_new_boolean(TRUE));
  ASSERT_TRUE(app().wait_for("localStorage.getItem('ivrel:remoteImages') === 'true'"));

  // Each next to one that says something else, so that no status line is left from before.
  struct row {
    std::string image;
    std::string status;
  };
  const row rows[] = {
      {server.base() + "/moved.png", "127.0.0.1 is not a public address"},
      {"http://localhost:" + port + "/x.png", "localhost is not a public address"},
      {"http://2130706433:" + port + "/x.png", "127.0.0.1 is not a public address"},
      {"http://[::ffff:7f00:1]:" + port + "/x.png", "::ffff:7f00:1 is not a public address"},
  };
  int n = 0;
  for (const auto& r : rows) {
    std::string name = "doc" + std::to_string(++n) + ".md";
    // Opened as open_through_dialog does, but the status line soon says more than the path.
    // Markup, not Markdown, keeps an IPv6 address's brackets as they are.
    app().dialogs().answer(
        dir.file(name, "# Here\n\n<img alt=\"here\" src=\"" + r.image + "\">\n"));
    click("Open file…");
    EXPECT_TRUE(wait_status("Web image not loaded — " + r.status + "."))
        << r.image << ": " << status().dump();
    EXPECT_TRUE(app().wait_for(
        "document.querySelector('article.doc img')?.getAttribute('data-placeholder') === "
        "'missing'"))
        << r.image;
  }
  EXPECT_TRUE(server.saw("/moved.png"));
  app().screenshot("web-images-refused-dark");
  click("☀️");
  ASSERT_TRUE(app().wait_for("document.documentElement.dataset.theme === 'light'"));
  app().screenshot("web-images-refused-light");
  click("🌙");
  EXPECT_EQ(here.settle(), 0);

  g_action_group_change_action_state(G_ACTION_GROUP(g_application_get_default()), "remote-images",
                                     g_variant_new_boolean(FALSE));
  ASSERT_TRUE(app().wait_for("localStorage.getItem('ivrel:remoteImages') !== 'true'"));
}

// How many times the server has seen `path`.
std::size_t times(const reachable_server& server, const std::string& path) {
  return static_cast<std::size_t>(std::count(server.seen().begin(), server.seen().end(), path));
}

TEST(web_images, are_asked_for_once_each_whether_shown_or_refused) {
  app();
  reset_window();
  allow_http_images();
  reachable_server server({"/shown.png", "/set.png", "/last.png"});
  server.answer("/gone.png", {404, "", ""});
  server.answer("/text.png", {200, "not an image", ""});
  server.answer("/moved.png", {302, "", "http://127.0.0.1:9/x.png"});
  server.answer("/bomb.svg", {200,
                              "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aa\">]>"
                              "<svg xmlns=\"http://www.w3.org/2000/svg\">&a;</svg>",
                              ""});
  test::scratch dir;
  // Allowed for every document: the images are asked for as the document goes in.
  app().js("localStorage.setItem('ivrel:remoteImages', 'true');");
  g_action_group_change_action_state(G_ACTION_GROUP(g_application_get_default()), "remote-images",
                                     g_variant_new_boolean(TRUE));
  ASSERT_TRUE(app().wait_for("localStorage.getItem('ivrel:remoteImages') === 'true'"));
  const std::vector<std::string> paths = {"/shown.png", "/gone.png", "/text.png", "/moved.png",
                                          "/bomb.svg"};
  std::string text = "# Once\n\n";
  for (const auto& p : paths) text += "![" + p.substr(1) + "](" + server.base() + p + ")\n\n";
  text += "<img alt=\"set\" srcset=\"" + server.base() + "/set.png 2x\">\n";
  // Opened as open_through_dialog does, but the status line soon says why one is refused.
  app().dialogs().answer(dir.file("once.md", text));
  click("Open file…");
  const json settled = {{"shown.png", 2},         {"gone.png", "missing"}, {"text.png", "missing"},
                        {"moved.png", "missing"}, {"bomb.svg", "missing"}, {"set", 1}};
  EXPECT_TRUE(app().pump_until([&] { return app().js(k_images) == settled; }, 20))
      << app().js(k_images).dump();
  // Through the same workers, after them: every image asked for has been fetched by its answer.
  EXPECT_EQ(ask(server.space("/last.png")), 200);
  for (const auto& p : paths) EXPECT_EQ(times(server, p), 1u) << p << json(server.seen()).dump();
  EXPECT_EQ(times(server, "/set.png"), 1u) << json(server.seen()).dump();

  g_action_group_change_action_state(G_ACTION_GROUP(g_application_get_default()), "remote-images",
                                     g_variant_new_boolean(FALSE));
  ASSERT_TRUE(app().wait_for("localStorage.getItem('ivrel:remoteImages') !== 'true'"));
}

TEST(web_images, trickling_in_hold_up_no_command_and_end_at_their_deadline) {
  app();
  reset_window();
  allow_http_images();
  reachable_server server({});
  server.trickle("/slow/", std::string("\x89PNG\r\n\x1a\n", 8));
  test::scratch dir;
  std::string text = "# Slow\n\n";
  constexpr int k_images_shown = 64;
  for (int i = 0; i < k_images_shown; ++i)
    text +=
        "![s" + std::to_string(i) + "](" + server.base() + "/slow/" + std::to_string(i) + ".png)\n";
  std::string notes = dir.file("notes.md", "# Notes\n\nstill here\n");
  open_through_dialog(dir.file("slow.md", text));
  ASSERT_TRUE(app().wait_for(std::string(k_bar) + " !== null"));
  click_in(".remote-bar", "Load");
  // Every image worker is held by a trickle, and more images wait behind them.
  ASSERT_TRUE(app().pump_until([&] { return server.trickling() >= 8; }, 30));

  json read = app().js("return await window.__IVREL__.invoke('read_doc', { path: args.path });",
                       {{"path", notes}});
  EXPECT_EQ(read, "# Notes\n\nstill here\n");
  EXPECT_GT(server.trickling(), 0u) << "the document was read while images still trickled in";
  EXPECT_LE(server.most_trickling(), 8u) << "images are fetched a few at a time";

  // Each ends at its deadline with its placeholder, however long the trickle would go on.
  EXPECT_TRUE(
      app().wait_for("[...document.querySelectorAll('article.doc img')].filter((i) => "
                     "i.getAttribute('data-placeholder') === 'missing').length === " +
                         std::to_string(k_images_shown),
                     120))
      << app().js(k_images).dump();
  EXPECT_EQ(server.seen().size(), static_cast<std::size_t>(k_images_shown));
}

}  // namespace
}  // namespace ivrel::testing
