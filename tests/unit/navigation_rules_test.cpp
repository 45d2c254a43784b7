// The navigation rules of the window's view, case by case.
#include "navigation_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ivrel {
namespace {

constexpr const char* k_page = "ivrel://localhost/index.html";

struct row {
  const char* name;
  std::string uri;
  nav_cause cause;
  bool gesture;
  bool new_window;
  std::optional<nav_cause> own_load;
  nav_verdict verdict;
};

TEST(judge_navigation, lets_the_view_load_only_its_page_and_only_when_the_shell_asks) {
  using enum nav_cause;
  using enum nav_verdict;
  const std::string page = k_page;
  const row rows[] = {
      {"the shell's start-up load", page, other, false, false, other, own_load},
      {"the shell's reload", page + "#top", reload, false, false, reload, own_load},
      {"a reload the page starts (meta refresh, location.reload)", page, reload, true, false,
       std::nullopt, refuse},
      {"a page reload while the shell waits for its first load", page, reload, false, false, other,
       refuse},
      {"the page loaded again by script or meta refresh", page, other, false, false, std::nullopt,
       refuse},
      {"the page in a frame", page, other, true, false, std::nullopt, refuse},
      {"a refresh to a fragment reloads", page + "#x", reload, false, false, std::nullopt, refuse},
      {"a form sent to a fragment loads", page + "#x", form, true, false, std::nullopt, refuse},
      {"a fragment link the user clicks", page + "#x", link_click, true, false, std::nullopt, move},
      {"a fragment set by script", page + "#x", other, false, false, std::nullopt, move},
      {"history within the page", page + "#x", back_forward, false, false, std::nullopt, move},
      {"a fragment in a new window", page + "#x", link_click, true, true, std::nullopt, refuse},
      {"another page of the app", "ivrel://localhost/other", link_click, true, false, std::nullopt,
       refuse},
      {"a local file", "file:///etc/passwd", link_click, true, false, std::nullopt, refuse},
      {"a web link the user clicks", "https://example.com/a", link_click, true, false, std::nullopt,
       open_outside},
      {"a mail link the user clicks", "mailto:me@example.com", link_click, true, false,
       std::nullopt, open_outside},
      {"a target=_blank link the user clicks", "HTTP://example.com/", link_click, true, true,
       std::nullopt, open_outside},
      {"window.open from a click handler", "https://example.com/", other, true, true, std::nullopt,
       open_outside},
      {"window.open without a gesture", "https://example.com/", other, false, true, std::nullopt,
       refuse},
      {"a web link clicked by script, no gesture", "https://example.com/", link_click, false, false,
       std::nullopt, refuse},
      {"a meta refresh to the web", "http://example.com/", other, false, false, std::nullopt,
       refuse},
      {"location set to the web during a gesture", "https://example.com/", other, true, false,
       std::nullopt, refuse},
      {"a form sent to the web", "https://example.com/", form, true, false, std::nullopt, refuse},
      {"a web page in a frame", "https://example.com/", other, false, false, std::nullopt, refuse},
      {"a file-transfer link the user clicks", "ftp://example.com/", link_click, true, false,
       std::nullopt, open_outside},
      {"a chat link the user clicks", "irc://irc.example.org/#room", link_click, true, false,
       std::nullopt, open_outside},
      {"a telephone link the user clicks", "TEL:+15550100", link_click, true, false, std::nullopt,
       open_outside},
      {"a scheme the desktop does not get", "sftp://example.com/", link_click, true, false,
       std::nullopt, refuse},
  };
  for (const auto& r : rows) {
    nav_request req{.uri = r.uri,
                    .current = page,
                    .page = page,
                    .cause = r.cause,
                    .user_gesture = r.gesture,
                    .new_window = r.new_window,
                    .own_load = r.own_load};
    EXPECT_EQ(judge_navigation(req), r.verdict) << r.name;
  }
}

TEST(judge_navigation, moves_only_within_the_page_on_show) {
  nav_request req{.uri = "ivrel://localhost/index.html#x",
                  .current = "ivrel://localhost/other",
                  .page = k_page,
                  .cause = nav_cause::link_click,
                  .user_gesture = true,
                  .new_window = false,
                  .own_load = std::nullopt};
  EXPECT_EQ(judge_navigation(req), nav_verdict::refuse);
  req.current = "ivrel://localhost/index.html#y";
  EXPECT_EQ(judge_navigation(req), nav_verdict::move);
}

TEST(is_external_uri, takes_web_mail_ftp_irc_and_tel_schemes_in_any_case) {
  EXPECT_TRUE(is_external_uri("http://a"));
  EXPECT_TRUE(is_external_uri("HTTPS://a"));
  EXPECT_TRUE(is_external_uri("MailTo:x@y"));
  EXPECT_TRUE(is_external_uri("Ftp://a/b"));
  EXPECT_TRUE(is_external_uri("irc://a/#b"));
  EXPECT_TRUE(is_external_uri("tel:+1555"));
  EXPECT_FALSE(is_external_uri("telnet://a"));
  EXPECT_FALSE(is_external_uri("https"));
  EXPECT_FALSE(is_external_uri("file:///etc/passwd"));
  EXPECT_FALSE(is_external_uri("ivrel://localhost/"));
  EXPECT_FALSE(is_external_uri(" http://a"));
}

}  // namespace
}  // namespace ivrel
