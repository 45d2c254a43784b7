// Helpers for the command tests.
#include "command_fixture.h"

#include <gio/gio.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace ivrel::test {

namespace {

class recording_responder final : public responder {
 public:
  recording_responder(answer& into, bool& done) : into_(into), done_(done) {}
  void resolve(std::string json) override { finish(true, std::move(json)); }
  void reject(std::string message) override { finish(false, std::move(message)); }
  void event(const std::string& name, std::string payload) override {
    if (!done_) into_.events.emplace_back(name, std::move(payload));
  }

 private:
  void finish(bool ok, std::string text) {
    into_.ok = ok;
    into_.text = std::move(text);
    done_ = true;
  }
  answer& into_;
  bool& done_;
};

}  // namespace

std::unique_ptr<responder> recorder(answer& into, bool& done) {
  return std::make_unique<recording_responder>(into, done);
}

std::optional<answer> try_call(command_bridge& bridge, const std::string& name,
                               const std::string& args_json) {
  answer a;
  bool done = false;
  command_call c{name, args_json, recorder(a, done)};
  if (!bridge.handle(c)) return std::nullopt;
  while (!done) g_main_context_iteration(nullptr, TRUE);
  return a;
}

answer call(command_bridge& bridge, const std::string& name, const std::string& args_json) {
  return call_together(bridge, {{name, args_json}}).at(0);
}

std::vector<answer> call_together(command_bridge& bridge,
                                  const std::vector<std::pair<std::string, std::string>>& calls) {
  std::vector<answer> answers(calls.size());
  std::unique_ptr<bool[]> done(new bool[calls.size()]());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    command_call c{calls[i].first, calls[i].second, recorder(answers[i], done[i])};
    if (!bridge.handle(c)) throw std::runtime_error("not taken: " + calls[i].first);
  }
  for (std::size_t i = 0; i < calls.size(); ++i)
    while (!done[i]) g_main_context_iteration(nullptr, TRUE);
  return answers;
}

cli_result run_cli(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string bin = IVREL_BRIDGE_BIN;
  argv.push_back(bin.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  char* out = nullptr;
  char* err = nullptr;
  int status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                    &status, &error)) {
    std::string m = error->message;
    g_error_free(error);
    throw std::runtime_error(m);
  }
  cli_result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out ? out : "", err ? err : ""};
  g_free(out);
  g_free(err);
  return r;
}

std::string in_child(const std::function<std::string()>& body, bool as_nobody) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(fds[0]);
    std::string said = "could not drop privileges";
    if (!as_nobody || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0))
      said = body();
    (void)!write(fds[1], said.data(), std::min<std::size_t>(said.size(), 4096));
    _exit(0);
  }
  close(fds[1]);
  std::string said;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) said.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return said;
}

pid_t ended_pid() {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

}  // namespace ivrel::test
