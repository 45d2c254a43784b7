// ivrel-bridge: runs one host command through the real bridge and worker
// pool, without a window. Dialogs are answered from the command line.
//
//   ivrel-bridge [--answer PATH | --cancel]... NAME [ARGS_JSON]
//   ivrel-bridge --help | --version
#include <glib.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge.h"
#include "commands/opened_folders.h"
#include "commands/path_ref.h"
#include "scripted_dialogs.h"
#include "version.h"

namespace {

constexpr const char* k_usage =
    "Usage: ivrel-bridge [--answer PATH | --cancel]... NAME [ARGS_JSON]\n"
    "Run the host command NAME with the JSON object ARGS_JSON (default {}) through the\n"
    "same bridge and worker pool as the window, without a window. Prints the answer\n"
    "as JSON and exits 0, or the error message and exits 1.\n"
    "\n"
    "Options:\n"
    "  --answer PATH  answer the next dialog the command opens with PATH\n"
    "  --cancel       cancel the next dialog the command opens\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Dialogs take the answers in order; a dialog left without one is cancelled.\n"
    "Each dialog is described on standard error as it opens, and each event a\n"
    "command sends while it runs as a line \"event NAME JSON\".\n"
    "The folder a find_in_folder call names counts as one the caller opened.\n";

struct outcome {
  bool done = false;
  bool ok = false;
  std::string text;
};

class cli_responder final : public ivrel::responder {
 public:
  cli_responder(outcome& out, GMainLoop* loop) : out_(out), loop_(loop) {}
  void resolve(std::string json) override { finish(true, std::move(json)); }
  void reject(std::string message) override { finish(false, std::move(message)); }
  // Results sent while the command runs, one line each, before the answer.
  void event(const std::string& name, std::string payload) override {
    std::string line = "event " + name + " " + payload + "\n";
    std::fputs(line.c_str(), stderr);
  }

 private:
  void finish(bool ok, std::string text) {
    out_ = {true, ok, std::move(text)};
    g_main_loop_quit(loop_);
  }
  outcome& out_;
  GMainLoop* loop_;
};

}  // namespace

int main(int argc, char** argv) {
  ivrel::scripted_dialogs dialogs;
  std::optional<std::string> name;
  std::string args = "{}";
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (positional == 0 && a == "--answer" && i + 1 < argc) {
      dialogs.answer(argv[++i]);
    } else if (positional == 0 && a == "--cancel") {
      dialogs.cancel();
    } else if (positional == 0 && (a == "--help" || a == "-h")) {
      std::cout << k_usage;
      return 0;
    } else if (positional == 0 && (a == "--version" || a == "-V")) {
      std::cout << "ivrel-bridge (Ivrel) " << ivrel::k_version << "\n";
      return 0;
    } else if (positional == 0) {
      name = a;
      ++positional;
    } else if (positional == 1) {
      args = a;
      ++positional;
    } else {
      std::cerr << k_usage;
      return 2;
    }
  }
  if (!name) {
    std::cerr << k_usage;
    return 2;
  }
  if (!nlohmann::json::accept(args)) {
    std::cerr << "ivrel-bridge: ARGS_JSON is not JSON: " << args << "\n" << k_usage;
    return 2;
  }

  dialogs.on_request([](const ivrel::dialog_request& r) {
    std::string line = "dialog " + ivrel::describe_dialog(r) + "\n";
    std::fputs(line.c_str(), stderr);
  });

  // Whoever runs this names the folder themselves, as a window's user opens one.
  if (*name == "find_in_folder") {
    auto parsed = nlohmann::json::parse(args);
    if (parsed.is_object() && parsed.contains("folder") && parsed["folder"].is_string())
      ivrel::note_opened_folder(ivrel::path_of_ref(parsed["folder"].get<std::string>()));
  }

  ivrel::command_bridge bridge(ivrel::host_commands(dialogs));
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  outcome out;
  ivrel::command_call call{*name, args, std::make_unique<cli_responder>(out, loop)};
  if (!bridge.handle(call)) {
    std::cerr << ivrel::not_found_message(*name) << "\n";
    g_main_loop_unref(loop);
    return 1;
  }
  if (!out.done) g_main_loop_run(loop);
  g_main_loop_unref(loop);

  if (out.ok) {
    std::fwrite(out.text.data(), 1, out.text.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
  }
  std::cerr << out.text << "\n";
  return 1;
}
