// The view never leaves its own page: external links go to the desktop's
// browser, everything else that would navigate away is refused.
#include <cstring>

#include "shell_private.h"

namespace ivrel::shell {
namespace {

bool is_external(const std::string& uri) {
  auto scheme_is = [&](const char* s) {
    return g_ascii_strncasecmp(uri.c_str(), s, strlen(s)) == 0;
  };
  return scheme_is("http:") || scheme_is("https:") || scheme_is("mailto:");
}

std::string without_fragment(const std::string& uri) { return uri.substr(0, uri.find('#')); }

void open_external(shell_state& s, const std::string& uri) {
  if (s.options.open_uri) {
    s.options.open_uri(uri);
    return;
  }
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  std::string uri = webkit_uri_request_get_uri(request);

  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    const char* current = webkit_web_view_get_uri(view);
    bool own_page = uri.rfind(std::string(k_origin) + "/", 0) == 0;
    bool fragment_move = current && uri.find('#') != std::string::npos &&
                         without_fragment(uri) == without_fragment(current);
    auto nav_type = webkit_navigation_action_get_navigation_type(action);
    bool user_link = nav_type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                     nav_type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
                     nav_type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
    // The shell's own loads and reloads of the page, and moves within it.
    if (fragment_move || (own_page && !user_link)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
  }
  if (is_external(uri)) open_external(s, uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open and target=_blank: never a second view.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  std::string uri = webkit_uri_request_get_uri(request);
  if (is_external(uri)) open_external(s, uri);
  return nullptr;
}

}  // namespace

void install_navigation_policy(shell_state& s) {
  g_signal_connect(s.view, "decide-policy", G_CALLBACK(on_decide_policy), &s);
  g_signal_connect(s.view, "create", G_CALLBACK(on_create), &s);
}

}  // namespace ivrel::shell
