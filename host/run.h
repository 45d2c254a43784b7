// Process start-up: configuration, command bridge, shell.
#pragma once

namespace ivrel {

// Reads the command line, builds the configuration on its own thread,
// installs the command bridge and runs the shell until the application ends.
// `--help` and `--version` print and return 0; an unknown option returns 2. Returns the exit status: 0 at a
// normal end, 101 after a fatal start-up failure (reported on standard error).
int run(int argc, char** argv);

}  // namespace ivrel
