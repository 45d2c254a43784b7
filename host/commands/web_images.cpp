// Fetching one web image with libsoup's blocking calls, on the calling thread.
#include "commands/web_images.h"

#include <libsoup/soup.h>

#include <memory>
#include <optional>

#include "commands/public_address.h"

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

std::string duration_text(unsigned ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

unsigned port_of(GUri* uri) {
  int port = g_uri_get_port(uri);
  if (port > 0) return static_cast<unsigned>(port);
  return g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0 ? 443 : 80;
}

// Whether the page may have an image from `uri`: https, or http when allowed,
// with a host that is neither this machine's name nor a non-public address.
result<void> check_address(GUri* uri, const fetch_options& options) {
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  bool https = scheme && g_ascii_strcasecmp(scheme, "https") == 0;
  bool http = scheme && g_ascii_strcasecmp(scheme, "http") == 0;
  if ((!https && !http) || !host || !*host) return fail(std::string(k_not_web));
  if (http && !options.allow_http) return fail(std::string(k_http_refused));
  std::string refused = std::string(host) + " is " + std::string(k_not_public);
  if (names_this_machine(host)) return fail(refused);
  auto literal = address_literal(host);
  if (literal && !is_public_address(*literal) &&
      !(options.also_reach && options.also_reach(*literal, port_of(uri))))
    return fail(refused);
  return done{};
}

// Cancels its fetch once `ms` have passed, from the main context.
class deadline {
 public:
  explicit deadline(unsigned ms) : cancel_(g_cancellable_new()), timer_(g_timeout_source_new(ms)) {
    g_source_set_callback(
        timer_,
        +[](gpointer c) {
          g_cancellable_cancel(G_CANCELLABLE(c));
          return G_SOURCE_REMOVE;
        },
        g_object_ref(cancel_), g_object_unref);
    g_source_attach(timer_, nullptr);
  }
  ~deadline() {
    g_source_destroy(timer_);
    g_source_unref(timer_);
    g_object_unref(cancel_);
  }
  deadline(const deadline&) = delete;
  deadline& operator=(const deadline&) = delete;

  GCancellable* cancellable() const { return cancel_; }
  bool passed() const { return g_cancellable_is_cancelled(cancel_) != FALSE; }

 private:
  GCancellable* cancel_;
  GSource* timer_;
};

// The calling thread's own main context while it lives: the session's
// timers and sources stay with the thread that uses it, off the main loop.
class own_context {
 public:
  own_context() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~own_context() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  own_context(const own_context&) = delete;
  own_context& operator=(const own_context&) = delete;

 private:
  GMainContext* context_;
};

// Judges each address a request is about to connect to, after the name's
// resolution; one it refuses has its socket closed before connecting, so
// nothing reaches it, and the next address the name has is tried.
struct connect_check {
  const fetch_options* options;
  std::string host;  // as the address names it
  std::optional<std::string> refused;
};

void on_network_event(SoupMessage* /*msg*/, GSocketClientEvent event, GIOStream* stream,
                      gpointer data) {
  auto& check = *static_cast<connect_check*>(data);
  // Another address of the name was taken: what was refused before is no reason to fail.
  if (event == G_SOCKET_CLIENT_CONNECTED) check.refused.reset();
  if (event != G_SOCKET_CLIENT_CONNECTING || !G_IS_SOCKET_CONNECTION(stream)) return;
  auto* connection = G_SOCKET_CONNECTION(stream);
  owned<GSocketAddress> remote(g_socket_connection_get_remote_address(connection, nullptr));
  std::string text = "an unknown address";
  if (remote && G_IS_INET_SOCKET_ADDRESS(remote.get())) {
    auto* inet = G_INET_SOCKET_ADDRESS(remote.get());
    GInetAddress* address = g_inet_socket_address_get_address(inet);
    char* s = g_inet_address_to_string(address);
    text = s;
    g_free(s);
    unsigned port = g_inet_socket_address_get_port(inet);
    const auto& also = check.options->also_reach;
    if (is_public_address(address) || (also && also(text, port))) return;
  }
  check.refused = check.host + " is at " + text + ", " + std::string(k_not_public);
  g_socket_close(g_socket_connection_get_socket(connection), nullptr);
}

}  // namespace

result<image> fetch_image(const std::string& url, const fetch_options& options, bool* not_public) {
  GError* err = nullptr;
  owned_uri uri(g_uri_parse(url.c_str(), k_uri_flags, &err));
  if (!uri) {
    if (err) g_error_free(err);
    return fail(std::string(k_not_web));
  }
  auto refuse = [&](const std::string& message) -> error {
    if (not_public && message.ends_with(k_not_public)) *not_public = true;
    return fail(message);
  };
  if (auto ok = check_address(uri.get(), options); !ok) return refuse(ok.message());

  own_context thread_context;
  deadline until(options.deadline_ms);
  connect_check check{&options, {}, std::nullopt};
  // What a failure says: a refused address, the deadline, or the failure's own text.
  auto failed = [&](std::string message) -> error {
    if (check.refused) return refuse(*check.refused);
    if (until.passed()) return fail("no image within " + duration_text(options.deadline_ms));
    return fail(std::move(message));
  };

  // A session of its own: no cookie jar, no cache, nothing shared with a
  // page, and no proxy, so that the address connected to is the one judged.
  owned<SoupSession> session(soup_session_new_with_options("timeout", options.timeout_s,
                                                           "idle-timeout", options.timeout_s,
                                                           "user-agent", "Ivrel", nullptr));
  soup_session_set_proxy_resolver(session.get(), nullptr);
  for (int hop = 0;; ++hop) {
    owned<SoupMessage> msg(soup_message_new_from_uri("GET", uri.get()));
    soup_message_add_flags(msg.get(), SOUP_MESSAGE_NO_REDIRECT);
    soup_message_headers_replace(soup_message_get_request_headers(msg.get()), "Accept", "image/*");
    check.host = g_uri_get_host(uri.get());
    g_signal_connect(msg.get(), "network-event", G_CALLBACK(on_network_event), &check);
    owned<GInputStream> body(
        soup_session_send(session.get(), msg.get(), until.cancellable(), &err));
    if (!body) return failed(error_text(err));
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
      if (auto ok = check_address(next.get(), options); !ok) return refuse(ok.message());
      uri = std::move(next);
      continue;
    }
    if (status != SOUP_STATUS_OK) return fail("the server answered " + std::to_string(status));
    goffset length = soup_message_headers_get_content_length(headers);
    if (length > 0 && static_cast<std::uint64_t>(length) > options.limit)
      return fail(std::string(k_image_too_large));
    GInputStream* in = body.get();
    GCancellable* cancel = until.cancellable();
    auto got = read_checked_image(
        [in, cancel](char* into, std::size_t n) -> result<std::size_t> {
          GError* e = nullptr;
          gsize read = 0;
          if (!g_input_stream_read_all(in, into, n, &read, cancel, &e)) return fail(error_text(e));
          return static_cast<std::size_t>(read);
        },
        options.limit);
    g_input_stream_close(in, nullptr, nullptr);
    if (!got) return failed(got.message());
    return got;
  }
}

}  // namespace ivrel
