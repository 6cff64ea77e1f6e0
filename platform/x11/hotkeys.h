// System-wide hotkeys: the registrations of RegisterHotKey, held by the
// session's hotkey provider.
#pragma once

#include "platform/platform.h"

namespace ws::x11 {

// From the hotkey provider: a press of a key it holds.
void onHotkeyPressed(unsigned modifiers, unsigned virtualKey);
void releaseHotkeysOf(Handle window);
void releaseAllHotkeys();

}  // namespace ws::x11
