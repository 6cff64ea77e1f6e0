#include "input/click_injector.h"

#include "platform/platform.h"

void simulateMouseClick(std::int32_t x, std::int32_t y, std::int32_t kind) {
    ws::SetCursorPos(x, y);
    unsigned down = ws::MOUSEEVENTF_LEFTDOWN, up = ws::MOUSEEVENTF_LEFTUP;
    if (kind == RightSingle || kind == RightDouble) {
        down = ws::MOUSEEVENTF_RIGHTDOWN;
        up = ws::MOUSEEVENTF_RIGHTUP;
    }
    int clicks = kind == LeftDouble || kind == RightDouble ? 2 : 1;
    for (int i = 0; i < clicks; ++i) {
        ws::mouse_event(down, static_cast<unsigned>(x), static_cast<unsigned>(y), 0, 0);
        ws::mouse_event(up, static_cast<unsigned>(x), static_cast<unsigned>(y), 0, 0);
    }
}
