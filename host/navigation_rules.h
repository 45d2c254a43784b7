// What the window's view may do when something asks it to navigate: the rules
// alone, without the web view, so they can be checked case by case.
#pragma once

#include <optional>
#include <string_view>

namespace ivrel {

// Why the engine wants to navigate.
enum class nav_cause { link_click, form, back_forward, reload, other };

struct nav_request {
  std::string_view uri;      // where to
  std::string_view current;  // the view's address now
  std::string_view page;     // the app's page, without fragment
  nav_cause cause = nav_cause::other;
  bool user_gesture = false;  // the engine says a person started it
  bool new_window = false;    // a target frame or window.open, not the view itself
  // The load the shell itself started and the engine has not yet asked about.
  std::optional<nav_cause> own_load;
};

enum class nav_verdict {
  own_load,      // the shell's load of its page: go ahead, the load is accounted for
  move,          // a move to a fragment of the page on show: go ahead
  open_outside,  // a clicked web or mail link: refuse, and hand it to the desktop
  refuse,
};

// The one decision for every navigation of the view and of its frames.
nav_verdict judge_navigation(const nav_request& r);

// True for the schemes the desktop opens: http, https, mailto, ftp, irc and tel.
bool is_external_uri(std::string_view uri);

}  // namespace ivrel
