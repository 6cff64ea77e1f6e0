// Timers, global hotkeys, the cursor and injected mouse buttons.
#include "platform/win32/win32.h"

namespace ws {

namespace {
HWND hwnd(Handle h) {
    return reinterpret_cast<HWND>(h);
}
}  // namespace

std::uintptr_t SetTimer(Handle window, std::uintptr_t id, unsigned milliseconds, void* callback) {
    return ::SetTimer(hwnd(window), id, milliseconds, reinterpret_cast<TIMERPROC>(callback));
}

bool KillTimer(Handle window, std::uintptr_t id) {
    return ::KillTimer(hwnd(window), id) != FALSE;
}

int RegisterHotKey(Handle window, int id, unsigned modifiers, unsigned virtualKey) {
    return ::RegisterHotKey(hwnd(window), id, modifiers, virtualKey);
}

int GetCursorPos(Point* point) {
    POINT p{};
    int got = ::GetCursorPos(&p);
    point->x = p.x;
    point->y = p.y;
    return got;
}

int SetCursorPos(int x, int y) {
    return ::SetCursorPos(x, y);
}

void mouse_event(unsigned flags, unsigned dx, unsigned dy, unsigned data,
                 std::uintptr_t extraInfo) {
    ::mouse_event(flags, dx, dy, data, extraInfo);
}

}  // namespace ws
