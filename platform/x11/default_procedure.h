// The procedure every new window starts with, as Win32's default one would
// answer the few messages that matter here.
#pragma once

#include "platform/platform.h"

namespace ws::x11 {

LResult defaultWindowProc(Handle window, unsigned message, WParam wParam, LParam lParam);

}  // namespace ws::x11
