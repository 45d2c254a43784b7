// Shared helpers for the command tests: calls through the in-process bridge
// and the ivrel-bridge binary, and scratch folders on the real file system.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge.h"

namespace ivrel::test {

struct answer {
  bool ok = false;
  std::string text;  // compact JSON when ok, else the error message
};

// Hands one call to `bridge` and runs the main context until it is answered.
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

// A fresh folder under the system's temporary folder (or under `parent`),
// world-searchable so an unprivileged child can reach it; removed
// (permissions restored) at the end.
class scratch {
 public:
  explicit scratch(const std::string& parent = "");
  ~scratch();
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;

  const std::string& path() const { return path_; }
  std::string at(const std::string& rel) const { return path_ + "/" + rel; }

  // Writes a file (making its folders); answers its full path.
  std::string file(const std::string& rel, const std::string& content = "x") const;
  std::string dir(const std::string& rel) const;
  // A symbolic link at `rel` holding `target` unchanged.
  std::string link(const std::string& target, const std::string& rel) const;
  // A named pipe, a bound Unix socket, or a sparse file of `size` bytes
  // (zeros that take no room) at `rel`.
  std::string fifo(const std::string& rel) const;
  std::string socket(const std::string& rel) const;
  std::string sparse(const std::string& rel, off_t size) const;
  std::string read(const std::string& rel) const;
  // Names in the folder `rel`, sorted, "." and ".." left out.
  std::vector<std::string> names(const std::string& rel = "") const;
  // Names under the whole scratch folder that start with ".ivrel-tmp-".
  std::vector<std::string> temp_files() const;

 private:
  std::string path_;
};

// The id of a process that has ended (and been reaped).
pid_t ended_pid();

std::string slurp(const std::string& path);
mode_t mode_of(const std::string& path);
bool is_link(const std::string& path);

}  // namespace ivrel::test
