// Parsing the command line. Paths are handed on as given: relative ones are
// resolved against the working directory of the process that received them.
#include "cli.h"

#include "version.h"

namespace ivrel {

command_line parse_command_line(const std::vector<std::string>& args) {
  command_line out;
  bool options_done = false;
  for (const auto& a : args) {
    // Tested ahead of the general dash case, which would otherwise reject "--" as an unknown
    // option. With "-- -h" the second argument becomes a path.
    if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && (a == "--help" || a == "-h")) {
      // Help and version return at once, dropping paths collected so far and leaving later
      // arguments unchecked: "a.md --help --bad" still shows the help.
      return {command_line::action::help, {}, {}};
    } else if (!options_done && (a == "--version" || a == "-V")) {
      return {command_line::action::version, {}, {}};
    } else if (!options_done && a.size() > 1 && a[0] == '-') {
      // The size test lets a lone "-" through as a path, and an empty argument also ends up among
      // the paths.
      return {command_line::action::usage_error,
              {},
              "ivrel: unknown option '" + a + "'\nTry 'ivrel --help' for more information."};
    } else {
      out.paths.push_back(a);
    }
  }
  // what is still run here, also when no arguments were given and paths is empty.
  return out;
}

std::string usage_text() {
  return "Usage: ivrel [OPTION]... [PATH]...\n"
         "Read and edit Markdown and plain-text documents.\n"
         "\n"
         "Each PATH is opened as if dropped on the window: the last folder is shown as a\n"
         "tree and the first document is opened. When Ivrel already runs in this session,\n"
         "the paths go to its window and this command exits at once.\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "  --             treat every following argument as a path\n";
}

std::string version_text() { return std::string("Ivrel ") + k_version; }

}  // namespace ivrel
