// The view never leaves its own page: it loads the page only when the shell
// asks, moves only within it, loads no frames, and hands links the user clicks
// to the web or mail to the desktop. Everything else is refused, whoever asks.
#include "navigation_rules.h"
#include "shell_private.h"

namespace ivrel::shell {
namespace {

nav_cause cause_of(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return nav_cause::link_click;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return nav_cause::form;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return nav_cause::back_forward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return nav_cause::reload;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  return nav_cause::other;
}

// Judges one navigation action; true when the engine may go ahead.
bool judge(shell_state& s, WebKitWebView* view, WebKitNavigationAction* action, bool new_window) {
  std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const char* current = webkit_web_view_get_uri(view);
  nav_request r{.uri = uri,
                .current = current ? current : "",
                .page = s.page_uri,
                .cause = cause_of(webkit_navigation_action_get_navigation_type(action)),
                .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
                .new_window = new_window,
                .own_load = s.own_load};
  switch (judge_navigation(r)) {
    case nav_verdict::own_load:
      s.own_load.reset();
      return true;
    case nav_verdict::move:
      return true;
    case nav_verdict::open_outside:
      open_external(s, uri);
      return false;
    case nav_verdict::refuse:
      break;
  }
  return false;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  bool go = false;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // Navigations of frames cannot be told from the view's own before they
    // answer; here they can, and no frame may hold a document. A response
    // the view cannot show would otherwise become a download.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    go = webkit_response_policy_decision_is_main_frame_main_resource(response) &&
         webkit_response_policy_decision_is_mime_type_supported(response);
  } else {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    go = judge(s, view, webkit_navigation_policy_decision_get_navigation_action(nav),
               type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
  }
  if (go)
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open: never a second view.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  judge(*static_cast<shell_state*>(data), view, action, true);
  return nullptr;
}

}  // namespace

void open_external(shell_state& s, const std::string& uri) {
  if (s.options.open_uri) {
    s.options.open_uri(uri);
    return;
  }
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

void install_navigation_policy(shell_state& s) {
  g_signal_connect(s.view, "decide-policy", G_CALLBACK(on_decide_policy), &s);
  g_signal_connect(s.view, "create", G_CALLBACK(on_create), &s);
}

void load_page(shell_state& s) {
  s.own_load = nav_cause::other;
  webkit_web_view_load_uri(s.view, s.page_uri.c_str());
}

void reload_page(shell_state& s) {
  s.own_load = nav_cause::reload;
  webkit_web_view_reload(s.view);
}

}  // namespace ivrel::shell
