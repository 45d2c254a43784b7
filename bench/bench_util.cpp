// Timing against system tools, bench rows and generated trees.
#include "bench_util.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace ivrel::bench {

namespace fs = std::filesystem;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

double run_tool(const std::vector<std::string>& args, int ok_status) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto start = clock_type::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot run " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  double t = seconds_since(start);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != ok_status))
    throw std::runtime_error(args[0] + " failed");
  return t;
}

double time_it(const std::function<void()>& f) {
  auto start = clock_type::now();
  f();
  return seconds_since(start);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

pair_timing compare(int rounds, const std::function<void()>& ours,
                    const std::function<double()>& reference) {
  ours();
  reference();
  std::vector<double> a, b;
  for (int i = 0; i < rounds; ++i) {
    a.push_back(time_it(ours));
    b.push_back(reference());
  }
  return {median(a), median(b)};
}

std::string ms(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f ms", s * 1e3);
  return buf;
}

void row(const std::string& figure, const std::string& ivrel, const std::string& reference,
         double ratio, const std::string& target) {
  char r[32];
  if (ratio > 0)
    std::snprintf(r, sizeof r, "%.2f", ratio);
  else
    std::snprintf(r, sizeof r, "-");
  std::printf("%s\t%s\t%s\t%s\t%s\n", figure.c_str(), ivrel.c_str(), reference.c_str(), r,
              target.c_str());
  std::fflush(stdout);
}

std::string make_work_dir(const std::string& base, const std::string& prefix) {
  std::string tmpl =
      (base.empty() ? fs::temp_directory_path().string() : base) + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder under " + base);
  return tmpl;
}

void touch(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  close(fd);
}

void make_tree(const std::string& root, int tops, int entries) {
  fs::create_directories(root);
  const int leaves = tops * 100;
  const int dirs = tops + tops * 10 + leaves;
  const int others = entries - dirs - leaves * 20;
  const char* other_names[] = {"img-%d.png", "data-%d.json", "src-%d.c",          ".cache-%d.md",
                               "build-%d.o", "photo-%d.JPG", "archive-%d.tar.gz", "notes-%d."};
  const char* doc_names[] = {"Note-%d.md", "chapter %d.markdown", "todo-%d.txt",
                             "README-%d",  "\xC3\x84rger-%d.md",  "log-%d.TEXT"};
  int leaf = 0;
  char name[64];
  for (int t = 0; t < tops; ++t)
    for (int m = 0; m < 10; ++m)
      for (int l = 0; l < 10; ++l, ++leaf) {
        std::string dir = root + "/Top " + std::to_string(t) + "/mid-" + std::to_string(m) +
                          "/Leaf" + std::to_string(l);
        fs::create_directories(dir);
        for (int d = 0; d < 20; ++d) {
          std::snprintf(name, sizeof name, doc_names[d % std::size(doc_names)], d);
          touch(dir + "/" + name);
        }
        int here = others / leaves + (leaf < others % leaves ? 1 : 0);
        for (int o = 0; o < here; ++o) {
          std::snprintf(name, sizeof name, other_names[o % std::size(other_names)], o);
          touch(dir + "/" + name);
        }
      }
}

}  // namespace ivrel::bench
