// Start-up: the configuration is built on a thread with an 8 MiB stack, then
// the shell runs the window with the command bridge as its command handler.
#include "run.h"

#include <gtk/gtk.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "bridge.h"
#include "cli.h"
#include "config.h"
#include "shell/shell.h"

namespace ivrel {
namespace {

constexpr int k_fatal = 101;
constexpr std::size_t k_config_stack = 8 * 1024 * 1024;

struct config_job {
  std::optional<app_config> config;
  std::string error;
};

void* build_config_thread(void* data) {
  auto* job = static_cast<config_job*>(data);
  try {
    job->config = build_config();
  } catch (const std::exception& e) {
    job->error = e.what();
  }
  return nullptr;
}

}  // namespace

int run(int argc, char** argv) {
  auto cli = parse_command_line(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  switch (cli.what) {
    case command_line::action::help:
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    case command_line::action::version:
      std::puts(version_text().c_str());
      return 0;
    case command_line::action::usage_error:
      std::fprintf(stderr, "%s\n", cli.error.c_str());
      return 2;
    case command_line::action::run:
      break;
  }

  config_job job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, k_config_stack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build_config_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s (os error %d)\n",
                 std::strerror(rc), rc);
    return k_fatal;
  }
  pthread_join(thread, nullptr);
  if (!job.config) {
    std::fprintf(stderr, "the application context failed during its creation: %s\n",
                 job.error.c_str());
    return k_fatal;
  }

  shell::prepare_toolkit();
  if (!gtk_init_check()) {
    const char* display = g_getenv("DISPLAY");
    std::fprintf(stderr, "error while running ivrel: cannot open display: %s\n",
                 display ? display : "");
    return k_fatal;
  }

  shell::shell_options options;
  options.unique = true;
  shell::app_shell shell(*job.config, std::move(options));
  command_bridge bridge(host_commands(shell.dialogs()));
  shell.set_command_handler(&bridge);
  return shell.run(cli.paths);
}

}  // namespace ivrel
