// Images from the web, fetched by the host when the user asks for them, so the
// page itself never reaches the network and its policy never loosens.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "commands/images.h"
#include "result.h"

namespace ivrel {

// Non-public addresses a fetch may reach all the same, by address (its usual
// text form) and port.
using reach_rule = std::function<bool(const std::string& address, unsigned port)>;

struct fetch_options {
  // Plain http as well as https, for the address and every redirect.
  bool allow_http = false;
  std::size_t limit = k_image_limit;
  // For connecting and for each wait on the server.
  unsigned timeout_s = 15;
  // For the whole fetch, redirects included: a server that trickles its
  // answer a byte at a time ends here too.
  unsigned deadline_ms = 30'000;
  int max_redirects = 5;
  // None in a normal run. Tests name their own local servers here; nothing
  // the page or the environment says reaches it.
  reach_rule also_reach;
};

inline constexpr std::string_view k_not_web = "not a web address";
inline constexpr std::string_view k_http_refused = "plain HTTP is not allowed for images";
inline constexpr std::string_view k_too_many_redirects = "too many redirects";
// After the host's name, or its name and the address it resolved to.
inline constexpr std::string_view k_not_public = "not a public address";

// The image at the web address `url`: GET over https (or http when allowed),
// without cookies, credentials or proxies, redirects followed under the same
// rules; then the checks of read_checked_image. Only public addresses are
// reached (is_public_address, or `also_reach`): a host named as an address
// in any spelling, or as "localhost", is refused before anything is sent,
// and every address a name resolves to is judged before the connection to
// it is made, at the first request and after each redirect. Such a refusal
// sets `*not_public` (when given) and fails with "HOST is not a public
// address" or "HOST is at ADDRESS, not a public address". A status other
// than 200 fails with "the server answered N"; the whole fetch ends after
// `deadline_ms` with "no image within N s".
// Blocking: call from a worker thread, never the main thread; the deadline
// runs on the main context, which must be running. Every call has a session
// of its own.
result<image> fetch_image(const std::string& url, const fetch_options& options = {},
                          bool* not_public = nullptr);

}  // namespace ivrel
