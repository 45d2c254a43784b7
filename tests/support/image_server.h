// Local web servers for the image tests, on this machine's loopback only and
// served from the main context (tests pump it): canned answers, answers that
// trickle without end, and a listener that only counts who connects.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GSocketService GSocketService;
typedef struct _GSocketConnection GSocketConnection;
typedef struct _GObject GObject;

namespace ivrel::test {

// A real 2 × 3 PNG, 73 bytes.
const std::string& tiny_png();

class image_server {
 public:
  // One answer: a status, a body, a redirect's target.
  struct canned {
    unsigned status = 200;
    std::string body;
    std::string location;
  };

  // Listens on 127.0.0.1 at a free port; any path without an answer is a 404.
  image_server();
  ~image_server();
  image_server(const image_server&) = delete;
  image_server& operator=(const image_server&) = delete;

  // "http://127.0.0.1:PORT".
  const std::string& base() const { return base_; }
  unsigned port() const { return port_; }

  void answer(const std::string& path, canned c);
  // Paths starting with `prefix` answer 200 with `head`, then one more byte
  // every 20 ms, never ending: only the client gives up.
  void trickle(const std::string& prefix, std::string head);

  // The paths asked for, in order.
  const std::vector<std::string>& seen() const { return seen_; }
  // Trickling answers under way now, and the most there were at once.
  std::size_t trickling() const { return trickling_.size(); }
  std::size_t most_trickling() const { return most_trickling_; }

 private:
  static void on_request(SoupServer*, SoupServerMessage* msg, const char* path, void* query,
                         void* self);
  static void on_ended(SoupServer*, SoupServerMessage* msg, void* self);
  static int on_tick(void* self);

  SoupServer* server_ = nullptr;
  std::string base_;
  unsigned port_ = 0;
  std::map<std::string, canned> answers_;
  std::string trickle_prefix_;
  std::string trickle_head_;
  std::vector<std::string> seen_;
  std::set<SoupServerMessage*> trickling_;
  std::size_t most_trickling_ = 0;
  unsigned tick_ = 0;
};

// Counts the connections made to one port on one loopback address,
// answering none of them.
class connection_counter {
 public:
  // Listens on `address` ("127.0.0.1", "::1") at a free port; throws
  // std::runtime_error where the system cannot (no IPv6).
  explicit connection_counter(const std::string& address);
  ~connection_counter();
  connection_counter(const connection_counter&) = delete;
  connection_counter& operator=(const connection_counter&) = delete;

  unsigned port() const { return port_; }
  // Connections accepted so far (as the main context has seen them).
  int count() const { return count_; }
  // Connects once itself and pumps the main context until that connection
  // is seen: every connection made before it has been counted by then.
  // Answers how many came before it.
  int settle();

 private:
  static int on_incoming(GSocketService*, GSocketConnection* connection, GObject*, void* self);

  GSocketService* service_ = nullptr;
  std::string address_;
  unsigned port_ = 0;
  int count_ = 0;
  unsigned short sentinel_ = 0;  // the port the sentinel comes from
  bool sentinel_seen_ = false;
};

}  // namespace ivrel::test
