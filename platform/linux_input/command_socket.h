// --start and --stop: the command line that stands in for F7 and F8 where the
// desktop gives no global keys, passed to the running copy over a local socket.
#pragma once

namespace ws::x11 {

// For a command line of exactly one --start or --stop: passes it on and
// returns the exit status (0 passed, 1 no running copy takes it); -1 for any
// other command line, which starts the program as usual.
int passCommandLine(int argc, char** argv);

}  // namespace ws::x11
