// Shared helpers for the command tests: calls through the in-process bridge
// and the ivrel-bridge binary, and children that run as another user.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge.h"
#include "scratch.h"

namespace ivrel::test {

struct answer {
  bool ok = false;
  std::string text;  // compact JSON when ok, else the error message
  // The events the call sent before it was answered: name and payload.
  std::vector<std::pair<std::string, std::string>> events = {};
};

// A responder that records the events and the one answer in `into` and then
// sets `done`.
std::unique_ptr<responder> recorder(answer& into, bool& done);

// Hands one call to `bridge` and runs the main context until it is answered;
// nullopt when the bridge does not take the name.
std::optional<answer> try_call(command_bridge& bridge, const std::string& name,
                               const std::string& args_json);

// The same for a name the bridge must take (throws when it does not).
answer call(command_bridge& bridge, const std::string& name, const std::string& args_json);

// Hands all calls over at once, then waits for every answer (in call order).
std::vector<answer> call_together(command_bridge& bridge,
                                  const std::vector<std::pair<std::string, std::string>>& calls);

struct cli_result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the ivrel-bridge binary with `args` (no shell in between).
cli_result run_cli(const std::vector<std::string>& args);

// Runs `body` in a forked child and answers what it returned (at most 4 KiB).
// With `as_nobody` the child first drops root for nobody, so permission
// checks apply to it.
std::string in_child(const std::function<std::string()>& body, bool as_nobody);

// The id of a process that has ended (and been reaped).
pid_t ended_pid();

}  // namespace ivrel::test
