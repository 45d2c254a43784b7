// Helpers for the command tests.
#include "command_fixture.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace ivrel::test {
namespace fs = std::filesystem;

namespace {

class recording_responder final : public responder {
 public:
  explicit recording_responder(answer& a, bool& done) : a_(a), done_(done) {}
  void resolve(std::string json) override { finish(true, std::move(json)); }
  void reject(std::string message) override { finish(false, std::move(message)); }

 private:
  void finish(bool ok, std::string text) {
    a_ = {ok, std::move(text)};
    done_ = true;
  }
  answer& a_;
  bool& done_;
};

}  // namespace

answer call(command_bridge& bridge, const std::string& name, const std::string& args_json) {
  return call_together(bridge, {{name, args_json}}).at(0);
}

std::vector<answer> call_together(command_bridge& bridge,
                                  const std::vector<std::pair<std::string, std::string>>& calls) {
  std::vector<answer> answers(calls.size());
  std::unique_ptr<bool[]> done(new bool[calls.size()]());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    command_call c{calls[i].first, calls[i].second,
                   std::make_unique<recording_responder>(answers[i], done[i])};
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

scratch::scratch(const std::string& parent) {
  std::string tmpl =
      ((parent.empty() ? fs::temp_directory_path() : fs::path(parent)) / "ivrel-unit-XXXXXX")
          .string();
  if (!g_mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  chmod(path_.c_str(), 0755);
}

scratch::~scratch() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (!it->is_symlink() && it->is_directory()) chmod(it->path().c_str(), 0755);
  fs::remove_all(path_, ec);
}

std::string scratch::file(const std::string& rel, const std::string& content) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
  return p.string();
}

std::string scratch::dir(const std::string& rel) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p);
  return p.string();
}

std::string scratch::link(const std::string& target, const std::string& rel) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  if (symlink(target.c_str(), p.c_str()) != 0) throw std::runtime_error("symlink failed");
  return p.string();
}

std::string scratch::fifo(const std::string& rel) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  if (mkfifo(p.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
  return p.string();
}

std::string scratch::socket(const std::string& rel) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (p.string().size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long");
  std::copy_n(p.c_str(), p.string().size(), addr.sun_path);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) close(fd);
  if (!bound) throw std::runtime_error("bind failed");
  return p.string();
}

std::string scratch::sparse(const std::string& rel, off_t size) const {
  auto p = file(rel, "");
  if (truncate(p.c_str(), size) != 0) throw std::runtime_error("truncate failed");
  return p;
}

std::string scratch::read(const std::string& rel) const { return slurp(at(rel)); }

std::vector<std::string> scratch::names(const std::string& rel) const {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(rel.empty() ? fs::path(path_) : fs::path(at(rel))))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> scratch::temp_files() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->path().filename().string().rfind(".ivrel-tmp-", 0) == 0)
      out.push_back(it->path().string());
  return out;
}

pid_t ended_pid() {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace ivrel::test
