// The navigation rules of the window's view.
#include "navigation_rules.h"

#include <algorithm>
#include <cctype>

namespace ivrel {
namespace {

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

}  // namespace

bool is_external_uri(std::string_view uri) {
  for (std::string_view scheme : {"http:", "https:", "mailto:", "ftp:", "irc:", "tel:"}) {
    if (starts_with_nocase(uri, scheme)) return true;
  }
  return false;
}

nav_verdict judge_navigation(const nav_request& r) {
  bool to_page = without_fragment(r.uri) == r.page;
  if (!r.new_window && to_page && r.own_load == r.cause) return nav_verdict::own_load;
  // A reload or a form sent to the page's own address loads it afresh even
  // when the address has a fragment; only the other causes merely scroll.
  bool scrolls = r.cause != nav_cause::reload && r.cause != nav_cause::form;
  if (!r.new_window && scrolls && to_page && r.uri.find('#') != std::string_view::npos &&
      without_fragment(r.current) == r.page)
    return nav_verdict::move;
  // window.open from a click handler comes without the link-click cause.
  bool clicked = r.user_gesture && (r.cause == nav_cause::link_click ||
                                    (r.new_window && r.cause == nav_cause::other));
  if (clicked && is_external_uri(r.uri)) return nav_verdict::open_outside;
  return nav_verdict::refuse;
}

}  // namespace ivrel
