// This process's descendants, read from /proc.
#include "processes.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace ivrel::test {
namespace fs = std::filesystem;

std::vector<process> process_tree() {
  struct entry {
    int pid, ppid;
    std::string name;
  };
  std::vector<entry> all;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto open = line.find('(');
    auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
    // A process that has ended and waits to be reaped holds nothing.
    if (state == 'Z') continue;
    all.push_back({std::stoi(name), ppid, line.substr(open + 1, close - open - 1)});
  }
  std::vector<process> tree = {{getpid(), "this process"}};
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (const auto& p : all)
      if (p.ppid == tree[i].pid) tree.push_back({p.pid, p.name});
  return tree;
}

int web_processes() {
  int n = 0;
  for (const auto& p : process_tree())
    if (p.name.starts_with("WebKitWebProces")) ++n;
  return n;
}

long pss_kib(int pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line))
    if (line.starts_with("Pss:")) return std::stol(line.substr(4));
  return 0;
}

}  // namespace ivrel::test
