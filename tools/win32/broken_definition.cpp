// A window definition that cannot be read. A test-only copy of the program
// is linked with it instead of the real one, so that the Wine tests can see
// the runtime's fatal error box and exit code.
#include "platform/platform.h"

rt::Bytes programWindowDefinition() {
    static const unsigned char text[] = "window 0x52010001\n  colour-of-the-moon 7\n";
    return {text, sizeof text - 1};
}
