// The command bridge: routes the page's command calls by exact name, decodes
// their arguments and runs each as one job on the worker pool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"

namespace ivrel {

class dialog_service;

// Answers one call, exactly once: resolve with compact JSON text, or reject
// with a message. Called on the main context of the thread that handed the
// call to the bridge.
class responder {
 public:
  virtual ~responder() = default;
  virtual void resolve(std::string json) = 0;
  virtual void reject(std::string message) = 0;
  // An event the call sends while it runs (results as they are found):
  // `payload` is a JSON object. Every event comes before the answer, on the
  // same context. Dropped unless the responder has somewhere to send it.
  virtual void event(const std::string& name, std::string payload) {
    (void)name;
    (void)payload;
  }
};

// Sends one event of the running call (responder::event). Any thread; the
// events keep their order.
using event_sender = std::function<void(std::string name, std::string payload)>;

struct command_call {
  std::string name;
  std::string args_json;  // a JSON object
  std::unique_ptr<responder> reply;
};

// One command: decodes its arguments and runs its body. Runs on a worker
// thread; answers compact JSON text or an error message.
struct command_spec {
  std::string name;
  std::function<result<std::string>(const nlohmann::json& args)> run;
  // Instead of `run`, for a command that sends events while it runs.
  std::function<result<std::string>(const nlohmann::json& args, const event_sender& send)> stream =
      {};
};

// Reads a command's arguments by key, with the bridge's exact messages.
class args_reader {
 public:
  args_reader(std::string_view command, const nlohmann::json& args)
      : command_(command), args_(args) {}

  result<std::string> string(std::string_view key) const;
  // Absent or null gives nullopt; any other non-string is refused.
  result<std::optional<std::string>> optional_string(std::string_view key) const;
  result<std::vector<std::string>> string_list(std::string_view key) const;
  // A string naming a file: an exact form (path_ref.h) gives back its bytes.
  result<std::string> path(std::string_view key) const;
  result<std::vector<std::string>> path_list(std::string_view key) const;
  // Absent or null gives false; any other non-boolean is refused.
  result<bool> optional_bool(std::string_view key) const;
  // Absent or null gives 0; anything but a whole number from 0 is refused.
  result<std::uint64_t> optional_unsigned(std::string_view key) const;
  // The value at `key` when it is there and not null (no type asked for).
  const nlohmann::json* optional(std::string_view key) const {
    const nlohmann::json* v = lookup(key);
    return v && !v->is_null() ? v : nullptr;
  }
  // The refusal of the value at `key`, for `reason`.
  error invalid(std::string_view key, const std::string& reason) const;

 private:
  const nlohmann::json* lookup(std::string_view key) const;

  std::string_view command_;
  const nlohmann::json& args_;
};

// The host commands, their dialogs shown through `dialogs` (which must
// outlive the table).
std::vector<command_spec> host_commands(dialog_service& dialogs);

class command_bridge {
 public:
  explicit command_bridge(std::vector<command_spec> commands);

  // Takes the call when its name matches a command byte for byte: starts its
  // task, moves the call into it and returns true at once. Otherwise leaves
  // the call alone and returns false; the shell then answers
  // "Command NAME not found". Main thread only.
  bool handle(command_call& call);

  const std::vector<command_spec>& commands() const { return commands_; }

 private:
  std::vector<command_spec> commands_;
};

// The rejection the shell sends for a name no one handles.
std::string not_found_message(std::string_view name);

}  // namespace ivrel
