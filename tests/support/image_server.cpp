// Local image servers for tests, on libsoup's server and GIO's socket service.
#include "image_server.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <stdexcept>

namespace ivrel::test {
namespace {

constexpr guint k_tick_ms = 20;

unsigned first_port(SoupServer* server) {
  GSList* uris = soup_server_get_uris(server);
  unsigned port = uris ? static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data))) : 0;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return port;
}

}  // namespace

const std::string& tiny_png() {
  static const std::string png(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
      "\x03\x08\x02\x00\x00\x00\x36\x88\x49\xd6\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf"
      "\xc0\x00\x44\x0c\x28\x14\x00\x44\xd0\x05\xfb\xa4\xcf\xde\x80\x00\x00\x00\x00\x49\x45\x4e\x44"
      "\xae\x42\x60\x82",
      73);
  return png;
}

image_server::image_server() : server_(soup_server_new(nullptr, nullptr)) {
  soup_server_add_handler(server_, nullptr, reinterpret_cast<SoupServerCallback>(on_request), this,
                          nullptr);
  g_signal_connect(server_, "request-finished", G_CALLBACK(on_ended), this);
  g_signal_connect(server_, "request-aborted", G_CALLBACK(on_ended), this);
  GError* err = nullptr;
  if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &err)) {
    std::string message = err ? err->message : "cannot listen";
    if (err) g_error_free(err);
    throw std::runtime_error(message);
  }
  port_ = first_port(server_);
  base_ = "http://127.0.0.1:" + std::to_string(port_);
}

image_server::~image_server() {
  if (tick_) g_source_remove(tick_);
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

void image_server::answer(const std::string& path, canned c) { answers_[path] = std::move(c); }

void image_server::trickle(const std::string& prefix, std::string head) {
  trickle_prefix_ = prefix;
  trickle_head_ = std::move(head);
  if (!tick_) tick_ = g_timeout_add(k_tick_ms, reinterpret_cast<GSourceFunc>(on_tick), this);
}

void image_server::on_request(SoupServer*, SoupServerMessage* msg, const char* path, void*,
                              void* data) {
  auto& self = *static_cast<image_server*>(data);
  std::string p(path);
  self.seen_.push_back(p);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  if (!self.trickle_prefix_.empty() && p.starts_with(self.trickle_prefix_)) {
    soup_server_message_set_status(msg, 200, nullptr);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_set_content_type(headers, "image/png", nullptr);
    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY,
                             self.trickle_head_.data(), self.trickle_head_.size());
    soup_server_message_pause(msg);
    self.trickling_.insert(msg);
    self.most_trickling_ = std::max(self.most_trickling_, self.trickling_.size());
    return;
  }
  auto it = self.answers_.find(p);
  if (it == self.answers_.end()) {
    soup_server_message_set_status(msg, 404, nullptr);
    return;
  }
  const canned& c = it->second;
  soup_server_message_set_status(msg, c.status, nullptr);
  if (!c.location.empty()) soup_message_headers_append(headers, "Location", c.location.c_str());
  if (!c.body.empty())
    soup_server_message_set_response(msg, "image/png", SOUP_MEMORY_COPY, c.body.data(),
                                     c.body.size());
}

void image_server::on_ended(SoupServer*, SoupServerMessage* msg, void* data) {
  static_cast<image_server*>(data)->trickling_.erase(msg);
}

int image_server::on_tick(void* data) {
  auto& self = *static_cast<image_server*>(data);
  for (SoupServerMessage* msg : self.trickling_) {
    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_STATIC, "\0",
                             1);
    soup_server_message_unpause(msg);
  }
  return G_SOURCE_CONTINUE;
}

connection_counter::connection_counter(const std::string& address)
    : service_(g_socket_service_new()), address_(address) {
  GSocketAddress* at = g_inet_socket_address_new_from_string(address.c_str(), 0);
  GSocketAddress* bound = nullptr;
  GError* err = nullptr;
  bool listening =
      at && g_socket_listener_add_address(G_SOCKET_LISTENER(service_), at, G_SOCKET_TYPE_STREAM,
                                          G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &err);
  if (at) g_object_unref(at);
  if (!listening) {
    std::string message = err ? err->message : "cannot listen on " + address;
    if (err) g_error_free(err);
    g_object_unref(service_);
    throw std::runtime_error(message);
  }
  port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  g_signal_connect(service_, "incoming", G_CALLBACK(on_incoming), this);
  g_socket_service_start(service_);
}

connection_counter::~connection_counter() {
  g_socket_service_stop(service_);
  g_socket_listener_close(G_SOCKET_LISTENER(service_));
  g_object_unref(service_);
}

int connection_counter::on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                                    void* data) {
  auto& self = *static_cast<connection_counter*>(data);
  GSocketAddress* from = g_socket_connection_get_remote_address(connection, nullptr);
  guint16 port = from ? g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(from)) : 0;
  if (from) g_object_unref(from);
  if (self.sentinel_ != 0 && port == self.sentinel_)
    self.sentinel_seen_ = true;
  else
    ++self.count_;
  return TRUE;
}

int connection_counter::settle() {
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_enable_proxy(client, FALSE);
  GSocketAddress* to = g_inet_socket_address_new_from_string(address_.c_str(), port_);
  GSocketConnection* c =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(to), nullptr, nullptr);
  g_object_unref(to);
  g_object_unref(client);
  if (!c) throw std::runtime_error("cannot connect to the counter");
  GSocketAddress* local = g_socket_connection_get_local_address(c, nullptr);
  sentinel_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
  g_object_unref(local);
  while (!sentinel_seen_) g_main_context_iteration(nullptr, TRUE);
  g_object_unref(c);
  sentinel_ = 0;
  sentinel_seen_ = false;
  return count_;
}

}  // namespace ivrel::test
