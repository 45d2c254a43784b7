// Start-up: the documents named on the command line are read on a worker
// thread at once, the configuration is built on a thread with an 8 MiB stack,
// then the shell runs the window with the command bridge as its command handler.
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
#include "timeline.h"
#include "ui_mode.h"

namespace ivrel {
namespace {

constexpr int k_fatal = 101;
constexpr std::size_t k_config_stack = 8 * 1024 * 1024;

struct config_job {
  std::optional<app_config> config;
  std::string error;
};

// The paths as the window's own instance opens them: relative ones resolved
// against the working directory, as GApplication resolves them.
std::vector<std::string> absolute_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) {
    GFile* file = g_file_new_for_commandline_arg(p.c_str());
    if (char* path = g_file_get_path(file)) {
      out.emplace_back(path);
      g_free(path);
    }
    g_object_unref(file);
  }
  return out;
}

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
  timeline::mark("arguments read");
  // Read while the toolkit and the web engine start. A second launch that
  // hands the paths to a running window drops what was read.
  std::shared_ptr<shell::launch_read> launch;
  if (!cli.paths.empty()) launch = shell::read_ahead(absolute_paths(cli.paths));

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

  timeline::mark("gtk ready");

  shell::shell_options options;
  options.unique = true;
  options.launch = std::move(launch);
  // A copy of the page's mode, kept where the host can read it before the
  // page runs (the page's own copy lives in the web view's storage).
  options.mode_file = ui_mode_file(g_get_user_state_dir());
  options.mode = read_ui_mode(options.mode_file);
  shell::app_shell shell(*job.config, std::move(options));
  command_bridge bridge(host_commands(shell.dialogs()));
  shell.set_command_handler(&bridge);
  return shell.run(cli.paths);
}

}  // namespace ivrel
