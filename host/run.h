// Process start-up: configuration, command bridge, shell.
#pragma once

namespace ivrel {

// Builds the configuration on its own thread, installs the command bridge and
// runs the shell until the application ends. Returns the exit status: 0 at a
// normal end, 101 after a fatal start-up failure (reported on standard error).
int run();

}  // namespace ivrel
