// Window procedures for window systems that have none of their own (X11 and
// the fake): each window the program creates keeps its current procedure
// here, so that replacing, chaining and sending mean what they mean on Win32.
#pragma once

#include "platform/platform.h"

namespace ws::procs {

// Gives a new window its first procedure.
void attach(Handle window, WindowProc proc);
// Forgets a destroyed window; later sends to it return 0.
void detach(Handle window);
bool attached(Handle window);

WindowLong setWindowLong(Handle window, int index, WindowLong value);
WindowLong getWindowLong(Handle window, int index);
LResult send(Handle window, unsigned message, WParam wParam, LParam lParam);

}  // namespace ws::procs
