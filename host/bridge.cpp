// Routing, argument decoding and dispatch of command calls onto GLib's
// worker pool through GTask.
#include "bridge.h"

#include <gio/gio.h>

#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "commands/path_ref.h"
#include "json_args.h"

namespace ivrel {
namespace {

using nlohmann::json;

// How the decoder names a JSON value that has the wrong type.
std::string describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case json::value_t::string:
      return "string " + v.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

// The largest arguments a command takes: a document at the read limit with
// room for its escapes.
constexpr std::size_t k_args_limit = std::size_t{1} << 30;

struct job {
  job(const command_spec* s, std::string args, std::unique_ptr<responder> r)
      : spec(s), args_json(std::move(args)), reply(std::move(r)) {}

  const command_spec* spec;
  std::string args_json;
  std::unique_ptr<responder> reply;
  // Events sent from the worker, waiting for the main context.
  std::mutex events_mutex;
  std::deque<std::pair<std::string, std::string>> events;
  bool delivery_due = false;
};

// Hands the waiting events to the responder, in order. Main context.
void deliver_events(job& j) {
  std::deque<std::pair<std::string, std::string>> due;
  {
    std::lock_guard<std::mutex> lock(j.events_mutex);
    due.swap(j.events);
    j.delivery_due = false;
  }
  for (auto& [name, payload] : due) j.reply->event(name, std::move(payload));
}

// Queues an event of `task`'s job and has the task's context deliver it.
void send_event(GTask* task, std::string name, std::string payload) {
  auto* j = static_cast<job*>(g_task_get_task_data(task));
  {
    std::lock_guard<std::mutex> lock(j->events_mutex);
    j->events.emplace_back(std::move(name), std::move(payload));
    if (j->delivery_due) return;
    j->delivery_due = true;
  }
  // The task (and its job) lives until the delivery has run.
  g_main_context_invoke_full(
      g_task_get_context(task), G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        deliver_events(*static_cast<job*>(g_task_get_task_data(G_TASK(data))));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(task), g_object_unref);
}

// What a finished job hands back to the main context.
struct job_outcome {
  bool ok;
  std::string text;  // JSON on success, else the message
};

void free_outcome(gpointer p) { delete static_cast<job_outcome*>(p); }
void free_job(gpointer p) { delete static_cast<job*>(p); }

GQuark job_error_quark() { return g_quark_from_static_string("ivrel-job-error"); }

void run_job(GTask* task, gpointer /*source*/, gpointer data, GCancellable* /*cancellable*/) {
  auto* j = static_cast<job*>(data);
  try {
    auto args = parse_args(j->args_json, k_args_limit);
    if (!args) {
      auto* out = new job_outcome{
          false, "invalid args for command `" + j->spec->name + "`: " + args.message()};
      g_task_return_pointer(task, out, free_outcome);
      return;
    }
    auto r = j->spec->stream
                 ? j->spec->stream(args.value(),
                                   [task](std::string name, std::string payload) {
                                     send_event(task, std::move(name), std::move(payload));
                                   })
                 : j->spec->run(args.value());
    auto* out =
        r.ok() ? new job_outcome{true, std::move(r).value()} : new job_outcome{false, r.message()};
    g_task_return_pointer(task, out, free_outcome);
  } catch (const std::exception& e) {
    g_task_return_new_error(task, job_error_quark(), 1, "command job `%s` failed: %s",
                            j->spec->name.c_str(), e.what());
  } catch (...) {
    g_task_return_new_error(task, job_error_quark(), 2,
                            "command job `%s` failed: unknown exception", j->spec->name.c_str());
  }
}

void job_done(GObject* /*source*/, GAsyncResult* res, gpointer /*data*/) {
  GTask* task = G_TASK(res);
  auto* j = static_cast<job*>(g_task_get_task_data(task));
  GError* err = nullptr;
  auto* out = static_cast<job_outcome*>(g_task_propagate_pointer(task, &err));
  // Whatever the job sent comes before its answer.
  deliver_events(*j);
  if (err) {
    std::string message = g_error_matches(err, G_IO_ERROR, G_IO_ERROR_CANCELLED)
                              ? "command job `" + j->spec->name + "` was cancelled"
                              : err->message;
    g_error_free(err);
    j->reply->reject(std::move(message));
  } else if (out->ok) {
    j->reply->resolve(std::move(out->text));
  } else {
    j->reply->reject(std::move(out->text));
  }
  free_outcome(out);
}

}  // namespace

std::string not_found_message(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

const json* args_reader::lookup(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

error args_reader::invalid(std::string_view key, const std::string& reason) const {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
              "`: " + reason);
}

result<std::string> args_reader::string(std::string_view key) const {
  const json* v = lookup(key);
  if (!v)
    return invalid(
        key, "command " + std::string(command_) + " missing required key " + std::string(key));
  if (!v->is_string()) return invalid(key, "invalid type: " + describe(*v) + ", expected a string");
  return v->get<std::string>();
}

result<std::optional<std::string>> args_reader::optional_string(std::string_view key) const {
  const json* v = lookup(key);
  if (!v || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return invalid(key, "invalid type: " + describe(*v) + ", expected a string");
  return std::optional<std::string>(v->get<std::string>());
}

result<std::vector<std::string>> args_reader::string_list(std::string_view key) const {
  const json* v = lookup(key);
  if (!v)
    return invalid(
        key, "command " + std::string(command_) + " missing required key " + std::string(key));
  if (!v->is_array())
    return invalid(key, "invalid type: " + describe(*v) + ", expected a sequence");
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    if (!item.is_string())
      return invalid(key, "invalid type: " + describe(item) + ", expected a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

result<std::string> args_reader::path(std::string_view key) const {
  auto text = string(key);
  if (!text) return text;
  return path_of_ref(text.value());
}

result<std::vector<std::string>> args_reader::path_list(std::string_view key) const {
  auto list = string_list(key);
  if (!list) return list;
  for (auto& item : list.value()) item = path_of_ref(item);
  return list;
}

result<bool> args_reader::optional_bool(std::string_view key) const {
  const json* v = lookup(key);
  if (!v || v->is_null()) return false;
  if (!v->is_boolean())
    return invalid(key, "invalid type: " + describe(*v) + ", expected a boolean");
  return v->get<bool>();
}

result<std::uint64_t> args_reader::optional_unsigned(std::string_view key) const {
  const json* v = lookup(key);
  if (!v || v->is_null()) return std::uint64_t{0};
  if (!v->is_number_unsigned() && !(v->is_number_integer() && v->get<std::int64_t>() >= 0))
    return invalid(key, "invalid type: " + describe(*v) + ", expected a whole number from 0");
  return v->get<std::uint64_t>();
}

command_bridge::command_bridge(std::vector<command_spec> commands)
    : commands_(std::move(commands)) {}

bool command_bridge::handle(command_call& call) {
  const command_spec* spec = nullptr;
  for (const auto& c : commands_)
    if (c.name == call.name) spec = &c;
  if (!spec) return false;

  auto* j = new job{spec, std::move(call.args_json), std::move(call.reply)};
  GTask* task = g_task_new(nullptr, nullptr, job_done, nullptr);
  g_task_set_name(task, spec->name.c_str());
  g_task_set_task_data(task, j, free_job);
  g_task_run_in_thread(task, run_job);
  g_object_unref(task);
  return true;
}

}  // namespace ivrel
