// System-wide hotkeys: passive key grabs on the root window.
#pragma once

#include "platform/platform.h"

namespace ws::x11 {

void installHotkeyFilter();
void releaseHotkeysOf(Handle window);
void releaseAllHotkeys();

}  // namespace ws::x11
