// Qt key codes and modifiers as Win32 virtual-key codes and MOD_* sets.
#pragma once

#include <Qt>

namespace ws::x11 {

// 0 for keys without a virtual-key code here.
unsigned virtualKeyOf(int qtKey);
unsigned modifiersOf(Qt::KeyboardModifiers modifiers);

}  // namespace ws::x11
