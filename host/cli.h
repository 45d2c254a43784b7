// The command line: `ivrel [--help | --version] [--] [PATH...]`.
#pragma once

#include <string>
#include <vector>

namespace ivrel {

struct command_line {
  enum class action { run, help, version, usage_error } what = action::run;
  std::vector<std::string> paths;  // as given; the shell resolves relative ones
  std::string error;               // for usage_error
};

command_line parse_command_line(const std::vector<std::string>& args);  // without argv[0]

std::string usage_text();
std::string version_text();  // "Ivrel " and the version

}  // namespace ivrel
