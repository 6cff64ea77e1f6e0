// Clicks injected on the program's own windows, which timer ticks wait for.
#pragma once

namespace ws::x11 {

void watchInjectedClicks();
// True while a button release injected over one of our windows has not yet
// reached the window it was meant for.
bool injectedClicksPending();

}  // namespace ws::x11
