#include "platform/linux_input/key_symbols.h"

#include <utility>

#include "platform/platform.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace ws::linux_input {

unsigned long keysymOf(unsigned virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return XK_0 + (virtualKey - '0');
    if (virtualKey >= 0x70 && virtualKey <= 0x87) return XK_F1 + (virtualKey - 0x70);
    if (virtualKey >= 0x60 && virtualKey <= 0x69) return XK_KP_0 + (virtualKey - 0x60);
    static const std::pair<unsigned, KeySym> table[] = {
        {0x08, XK_BackSpace}, {VK_TAB, XK_Tab},       {VK_RETURN, XK_Return},
        {0x13, XK_Pause},     {VK_ESCAPE, XK_Escape}, {VK_SPACE, XK_space},
        {0x21, XK_Prior},     {0x22, XK_Next},        {0x23, XK_End},
        {0x24, XK_Home},      {0x25, XK_Left},        {0x26, XK_Up},
        {0x27, XK_Right},     {0x28, XK_Down},        {0x2C, XK_Print},
        {0x2D, XK_Insert},    {0x2E, XK_Delete},      {0x6A, XK_KP_Multiply},
        {0x6B, XK_KP_Add},    {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal},
        {0x6F, XK_KP_Divide},
    };
    for (const auto& [key, keysym] : table) {
        if (key == virtualKey) return keysym;
    }
    return NoSymbol;
}

const char* keysymNameOf(unsigned virtualKey) {
    const KeySym keysym = keysymOf(virtualKey);
    return keysym == NoSymbol ? nullptr : XKeysymToString(keysym);
}

}  // namespace ws::linux_input
