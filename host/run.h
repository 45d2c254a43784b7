// Process start-up: command line, configuration, command bridge, shell.
#pragma once

namespace ivrel {

// Reads the command line, builds the configuration on its own thread,
// installs the command bridge and runs the shell until the application ends.
// Returns the exit status: 0 at a normal end (and after `--help` or
// `--version`), 2 for an unknown option, 101 after a fatal start-up failure
// (reported on standard error).
int run(int argc, char** argv);

}  // namespace ivrel
