// This process's descendants as /proc lists them (the web engine's web and
// network processes and their sandbox helpers), for the window tests and the
// window bench.
#pragma once

#include <string>
#include <vector>

namespace ivrel::test {

struct process {
  int pid = 0;
  std::string name;  // as /proc/PID/stat gives it (at most 15 bytes)
};

// This process first, then its descendants, parents before children.
std::vector<process> process_tree();

// How many of this process's descendants are web processes.
int web_processes();

// The proportional set size of `pid` in KiB, or 0 when it cannot be read.
long pss_kib(int pid);

}  // namespace ivrel::test
