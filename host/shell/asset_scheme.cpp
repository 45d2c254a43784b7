// The ivrel:// scheme: the packaged UI served from memory at its own origin,
// every HTML response under the completed content-security policy; the
// diagram view gets its own page and nothing else (diagram_view.cpp).
#include <libsoup/soup.h>

#include "assets.h"
#include "csp.h"
#include "shell_private.h"

namespace ivrel::shell {
namespace {

// The app's pages are served at their own origin only.
bool under_origin(std::string_view uri) {
  std::string_view origin(k_origin);
  return uri.substr(0, origin.size()) == origin &&
         (uri.size() == origin.size() || uri[origin.size()] == '/');
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  if (is_diagram_view(s, webkit_uri_scheme_request_get_web_view(request))) {
    serve_diagram_view(s, request);
    return;
  }
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!under_origin(uri ? uri : "")) {
    answer_asset(request, nullptr, {});
    return;
  }
  if (serve_image(s, request)) return;
  const char* path = webkit_uri_scheme_request_get_path(request);
  const asset* a = packaged_assets().resolve(path && *path ? path : "/");
  // Scripts carry the page's policy too: a worker takes the policy of its
  // own script's response, not its page's, so the render worker cannot eval either.
  const bool policed = a && (a->mime == "text/html" || a->mime == "text/javascript");
  answer_asset(
      request, a,
      policed ? complete_csp(s.config->content_security_policy, injected_scripts(), make_nonce())
              : std::string());
}

}  // namespace

void answer_asset(WebKitURISchemeRequest* request, const asset* a, std::string_view csp) {
  std::optional<std::string> body = a ? decompress(*a) : std::nullopt;
  if (!body) {
    GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
  auto size = static_cast<gint64>(body->size());
  GBytes* bytes = g_bytes_new_take(g_memdup2(body->data(), body->size()), body->size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  std::string mime(a->mime);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (mime == "text/html" || mime == "text/javascript")
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(csp).c_str());
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void register_asset_scheme(shell_state& s, WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, k_scheme, serve, &s, nullptr);
  // A secure context, so the page may use the clipboard and similar APIs.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), k_scheme);
}

}  // namespace ivrel::shell
