// X keysyms of Win32 virtual-key codes, for the hotkey providers.
#pragma once

namespace ws::linux_input {

// 0 (NoSymbol) for keys without one here.
unsigned long keysymOf(unsigned virtualKey);
// The keysym's name ("F7", "a", "KP_0"), null for keys without one.
const char* keysymNameOf(unsigned virtualKey);

}  // namespace ws::linux_input
