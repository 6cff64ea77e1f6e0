// System-wide hotkeys: the registrations of RegisterHotKey, held by the
// session's hotkey provider.
#pragma once

#include "platform/platform.h"

namespace ws::x11 {

void releaseHotkeysOf(Handle window);
void releaseAllHotkeys();

}  // namespace ws::x11
