// The documents named on the command line, read on a worker thread while GTK
// and WebKit start, and handed to the page's first call in one answer.
#include <exception>

#include "bridge.h"
#include "commands/launch.h"
#include "shell_private.h"
#include "timeline.h"

namespace ivrel::shell {

class launch_read {
 public:
  // Main thread: the answer arrived from the worker.
  void arrived(std::string answer) {
    timeline::mark("launch read");
    answer_ = std::move(answer);
    if (waiting_) std::exchange(waiting_, nullptr)->resolve(std::move(*answer_));
  }

  // Main thread: answers `reply` with the answer, now or once it arrives.
  void take(std::unique_ptr<responder> reply) {
    if (answer_)
      reply->resolve(std::move(*answer_));
    else
      waiting_ = std::move(reply);
  }

 private:
  std::optional<std::string> answer_;
  std::unique_ptr<responder> waiting_;
};

namespace {

// The built-in's answer: {"open":ANSWER,"timeline":BOOL}, where ANSWER is the
// launch answer (null when nothing was named) and "timeline" asks the page
// for its start-up marks.
class launch_responder final : public responder {
 public:
  explicit launch_responder(std::unique_ptr<responder> reply) : reply_(std::move(reply)) {}
  void resolve(std::string json) override {
    timeline::mark("launch answered");
    std::string out;
    out.reserve(json.size() + 32);
    out += "{\"open\":";
    out += json;
    out += timeline::enabled() ? ",\"timeline\":true}" : ",\"timeline\":false}";
    reply_->resolve(std::move(out));
  }
  void reject(std::string message) override { reply_->reject(std::move(message)); }

 private:
  std::unique_ptr<responder> reply_;
};

void read_paths(GTask* task, gpointer /*source*/, gpointer data, GCancellable* /*cancellable*/) {
  const auto& paths = *static_cast<std::vector<std::string>*>(data);
  std::string answer;
  try {
    answer = launch_answer(paths);
  } catch (const std::exception&) {
    // Nothing to open rather than no window: the page starts empty.
    answer = "null";
  }
  g_task_return_pointer(
      task, new std::string(std::move(answer)),
      +[](gpointer p) { delete static_cast<std::string*>(p); });
}

void read_done(GObject* /*source*/, GAsyncResult* res, gpointer data) {
  // Owns a reference, so that the object outlives a window that went first.
  std::unique_ptr<std::shared_ptr<launch_read>> owner(
      static_cast<std::shared_ptr<launch_read>*>(data));
  auto* answer = static_cast<std::string*>(g_task_propagate_pointer(G_TASK(res), nullptr));
  (*owner)->arrived(answer ? std::move(*answer) : std::string("null"));
  delete answer;
}

}  // namespace

std::shared_ptr<launch_read> read_ahead(std::vector<std::string> paths) {
  auto read = std::make_shared<launch_read>();
  GTask* task = g_task_new(nullptr, nullptr, read_done, new std::shared_ptr<launch_read>(read));
  g_task_set_task_data(
      task, new std::vector<std::string>(std::move(paths)),
      +[](gpointer p) { delete static_cast<std::vector<std::string>*>(p); });
  g_task_run_in_thread(task, read_paths);
  g_object_unref(task);
  return read;
}

void take_launch(shell_state& s, std::unique_ptr<responder> page_reply) {
  timeline::mark("first call");
  auto reply = std::make_unique<launch_responder>(std::move(page_reply));
  // Taken once: a page loaded again starts empty, as a reload always has.
  std::shared_ptr<launch_read> launch = std::move(s.options.launch);
  s.options.launch = nullptr;
  if (!launch) {
    reply->resolve("null");
    return;
  }
  launch->take(std::move(reply));
}

}  // namespace ivrel::shell
