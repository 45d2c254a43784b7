// Start-up marks: wall-clock times, so that the page's own marks (its time
// origin plus performance.now()) line up with the host's.
#include "timeline.h"

#include <glib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "commands/json_string.h"

namespace ivrel::timeline {
namespace {

// Marks gather in one process-wide list and leave it as a single JSON line. Both mark() and
// write() look the variable up again on each call, so without a file name nothing is kept or
// written. They share the list and the written flag with no lock, hence the main-thread rule. A
// mark made after the write is still kept but reaches no file.
struct marks {
  std::vector<std::pair<std::string, long long>> list;
  bool written = false;
};

marks& kept() {
  static marks m;
  return m;
}

const char* target() {
  const char* file = g_getenv("IVREL_TIMELINE");
  return file && *file ? file : nullptr;
}

long long clock_us(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

bool enabled() { return target() != nullptr; }

void mark(std::string_view name) {
  if (!enabled()) return;
  kept().list.emplace_back(std::string(name), g_get_real_time());
}

long long process_start_us() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Field 22, counted after the command name, which may hold blanks.
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // The first word after the name is field 3, so the twentieth one read is field 22, the start
  // time in clock ticks.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  if (field.empty()) return 0;
  const long long ticks = std::stoll(field);
  const long long hz = sysconf(_SC_CLK_TCK);
  const long long since_boot_us = ticks * 1000000 / (hz > 0 ? hz : 100);
  // The kernel counts from boot; the marks are wall-clock times.
  return g_get_real_time() - (clock_us(CLOCK_BOOTTIME) - since_boot_us);
}

void write(std::string_view page_json) {
  const char* file = target();
  auto& m = kept();
  if (!file || m.written) return;
  // Set before the file is opened, so a failed open is not tried again.
  m.written = true;
  std::string line = "{\"start_us\":" + std::to_string(process_start_us()) + ",\"host\":[";
  for (std::size_t i = 0; i < m.list.size(); ++i) {
    if (i) line.push_back(',');
    line.push_back('[');
    append_json_string(line, m.list[i].first);
    line += "," + std::to_string(m.list[i].second) + "]";
  }
  line += "],\"page\":";
  // Goes in unescaped, so it must already be valid JSON.
  line += page_json.empty() ? std::string_view("null") : page_json;
  line += "}\n";
  if (FILE* f = std::fopen(file, "a")) {
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
}

}  // namespace ivrel::timeline
