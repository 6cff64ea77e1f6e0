// Global hotkeys, the cursor and injected mouse buttons.
//
// A button release injected over one of our own windows is input the program
// has to handle before its next timer tick; Windows queues injected input
// later, from its own input thread. So the ticks wait until as many releases
// have been taken from the queue.
#include "platform/win32/win32.h"

namespace ws::win32 {
namespace {

// A release swallowed on the way (a window's modal move loop, another
// program's capture) must not stop the ticks for good.
constexpr ULONGLONG kReleaseWaitMs = 1000;

int releasesAwaited = 0;
ULONGLONG awaitedSince = 0;

bool overOwnWindow() {
    POINT at{};
    if (!::GetCursorPos(&at)) return false;
    HWND under = ::WindowFromPoint(at);
    return under != nullptr && ::GetWindowThreadProcessId(under, nullptr) == ::GetCurrentThreadId();
}

}  // namespace

bool injectedClicksPending() {
    if (releasesAwaited > 0 && ::GetTickCount64() - awaitedSince >= kReleaseWaitMs)
        releasesAwaited = 0;
    return releasesAwaited > 0;
}

DWORD releaseWaitLeft() {
    const ULONGLONG waited = ::GetTickCount64() - awaitedSince;
    return waited >= kReleaseWaitMs ? 0 : static_cast<DWORD>(kReleaseWaitMs - waited);
}

void onButtonReleaseTaken() {
    if (releasesAwaited > 0) --releasesAwaited;
}

}  // namespace ws::win32

namespace ws {

namespace {
HWND hwnd(Handle h) {
    return reinterpret_cast<HWND>(h);
}
}  // namespace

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
    using namespace win32;
    // After any move of this same call: the release lands where the cursor is.
    const bool release = (flags & (MOUSEEVENTF_LEFTUP | MOUSEEVENTF_RIGHTUP)) != 0;
    ::mouse_event(flags, dx, dy, data, extraInfo);
    if (release && overOwnWindow()) {
        if (releasesAwaited == 0) awaitedSince = ::GetTickCount64();
        ++releasesAwaited;
    }
}

}  // namespace ws
