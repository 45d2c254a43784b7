// Fetching one web image with libsoup's blocking calls, on the calling thread.
#include "commands/web_images.h"

#include <libsoup/soup.h>

#include <memory>

namespace ivrel {
namespace {

template <class T>
struct unref {
  void operator()(T* p) const { g_object_unref(p); }
};
template <class T>
using owned = std::unique_ptr<T, unref<T>>;

struct uri_unref {
  void operator()(GUri* u) const { g_uri_unref(u); }
};
using owned_uri = std::unique_ptr<GUri, uri_unref>;

constexpr auto k_uri_flags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

std::string error_text(GError* err) {
  std::string text = err ? err->message : "failed";
  if (err) g_error_free(err);
  return text;
}

// Whether the page may have an image from `uri`: https, or http when allowed,
// with a host.
result<void> check_address(GUri* uri, bool allow_http) {
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  bool https = scheme && g_ascii_strcasecmp(scheme, "https") == 0;
  bool http = scheme && g_ascii_strcasecmp(scheme, "http") == 0;
  if ((!https && !http) || !host || !*host) return fail(std::string(k_not_web));
  if (http && !allow_http) return fail(std::string(k_http_refused));
  return done{};
}

}  // namespace

result<image> fetch_image(const std::string& url, const fetch_options& options) {
  GError* err = nullptr;
  owned_uri uri(g_uri_parse(url.c_str(), k_uri_flags, &err));
  if (!uri) {
    if (err) g_error_free(err);
    return fail(std::string(k_not_web));
  }
  if (auto ok = check_address(uri.get(), options.allow_http); !ok) return fail(ok.message());

  // A session of its own: no cookie jar, no cache, nothing shared with a page.
  owned<SoupSession> session(soup_session_new_with_options("timeout", options.timeout_s,
                                                           "idle-timeout", options.timeout_s,
                                                           "user-agent", "Ivrel", nullptr));
  for (int hop = 0;; ++hop) {
    owned<SoupMessage> msg(soup_message_new_from_uri("GET", uri.get()));
    soup_message_add_flags(msg.get(), SOUP_MESSAGE_NO_REDIRECT);
    soup_message_headers_replace(soup_message_get_request_headers(msg.get()), "Accept", "image/*");
    owned<GInputStream> body(soup_session_send(session.get(), msg.get(), nullptr, &err));
    if (!body) return fail(error_text(err));
    guint status = soup_message_get_status(msg.get());
    SoupMessageHeaders* headers = soup_message_get_response_headers(msg.get());
    if (SOUP_STATUS_IS_REDIRECTION(status)) {
      const char* location = soup_message_headers_get_one(headers, "Location");
      g_input_stream_close(body.get(), nullptr, nullptr);
      if (!location || hop >= options.max_redirects) return fail(std::string(k_too_many_redirects));
      owned_uri next(g_uri_parse_relative(uri.get(), location, k_uri_flags, &err));
      if (!next) {
        if (err) g_error_free(err);
        return fail(std::string(k_not_web));
      }
      if (auto ok = check_address(next.get(), options.allow_http); !ok) return fail(ok.message());
      uri = std::move(next);
      continue;
    }
    if (status != SOUP_STATUS_OK) return fail("the server answered " + std::to_string(status));
    goffset length = soup_message_headers_get_content_length(headers);
    if (length > 0 && static_cast<std::uint64_t>(length) > options.limit)
      return fail(std::string(k_image_too_large));
    GInputStream* in = body.get();
    auto got = read_checked_image(
        [in](char* into, std::size_t n) -> result<std::size_t> {
          GError* e = nullptr;
          gsize read = 0;
          if (!g_input_stream_read_all(in, into, n, &read, nullptr, &e)) return fail(error_text(e));
          return static_cast<std::size_t>(read);
        },
        options.limit);
    g_input_stream_close(in, nullptr, nullptr);
    return got;
  }
}

}  // namespace ivrel
