// Images from the web, fetched by the host when the user asks for them, so the
// page itself never reaches the network and its policy never loosens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "commands/images.h"
#include "result.h"

namespace ivrel {

struct fetch_options {
  // Plain http as well as https, for the address and every redirect.
  bool allow_http = false;
  std::size_t limit = k_image_limit;
  // For connecting and for each wait on the server.
  unsigned timeout_s = 30;
  int max_redirects = 5;
};

inline constexpr std::string_view k_not_web = "not a web address";
inline constexpr std::string_view k_http_refused = "plain HTTP is not allowed for images";
inline constexpr std::string_view k_too_many_redirects = "too many redirects";

// The image at the web address `url`: GET over https (or http when allowed),
// without cookies or credentials, redirects followed under the same rule;
// then the checks of read_checked_image. A status other than 200 fails with
// "the server answered N". Blocking: call from a worker thread, never the
// main thread. Every call has a session of its own.
result<image> fetch_image(const std::string& url, const fetch_options& options = {});

}  // namespace ivrel
