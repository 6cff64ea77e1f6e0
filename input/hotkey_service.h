// System-wide hotkeys for a host window, each press forwarded synchronously
// to a receiver window as WM_FEEDBACK (wParam = hotkey id, lParam = 0).
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Modifier codes: a bit set of 1 = Ctrl, 2 = Shift, 4 = Alt.
// Returns the new hotkey id (0x80E8 + n for the n-th call), or 0 if refused.
std::int32_t registerHotkey(std::int32_t hostWindow, std::int32_t receiver,
                            std::int32_t modifierCode, std::int32_t virtualKey);

ws::LResult hotkeyWindowProc(ws::Handle window, unsigned message, ws::WParam wParam,
                             ws::LParam lParam);

// The window-system modifier flags for a modifier code.
std::int32_t hotkeyModifierFlags(std::int32_t modifierCode);

// Forgets every registration and the replaced procedure, as at process start:
// for harnesses that run the program many times in one process.
void resetHotkeyService();
