// The process start: the window framework first, then the program's own
// start routine, then the runtime's clean-up.
#include "platform/runtime/runtime_state.h"

int main(int argc, char** argv) {
    ws::Startup(argc, argv);
    programEntry();
    return rt::endProgram();
}
