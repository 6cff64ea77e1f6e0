// The choice of input providers for the session, every choice and fallback
// in one place, and the pointer calls that go to them.
//
// In an X11 session the X server gives all three. In a Wayland session the
// window is an X window on Xwayland, which sees the pointer and the keys only
// while they are on X windows; a service whose compositor offers a way of its
// own takes it, the others keep the X11 provider and say so once.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/linux_input/providers.h"

namespace ws::linux_input {
namespace {

InputServices chosen;
InputHost givenHost{};

// Without a live reading, the position last known: a new X11 reading (the
// pointer has moved over an X window) or where SetCursorPos put it.
bool cursorLive = true;
std::optional<Point> knownCursor;
std::optional<Point> lastReading;

bool samePoint(const Point& a, const Point& b) {
    return a.x == b.x && a.y == b.y;
}

void reportMissing(const char* what) {
    std::fprintf(stderr, "%s: this Wayland session %s\n", program_invocation_short_name, what);
}

bool waylandSession() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display != nullptr && *display != '\0';
}

}  // namespace

const InputHost& host() {
    return givenHost;
}

void chooseInputServices(const InputHost& host) {
    givenHost = host;
    if (!waylandSession()) {
        chosen.hotkeys = xKeyGrabs();
        chosen.clicks = xtestInjection();
        chosen.cursor = xQueryPointerReading();
        cursorLive = true;
        return;
    }
    chosen.hotkeys = swayIpcHotkeys();
    if (chosen.hotkeys == nullptr) chosen.hotkeys = kglobalaccelHotkeys();
    // Keys the desktop does not bind in the end are X11 grabs and commands.
    if (chosen.hotkeys == nullptr)
        chosen.hotkeys = globalShortcutsPortal(commandSocketHotkeys(xKeyGrabs()));
    if (chosen.hotkeys == nullptr) {
        chosen.hotkeys = commandSocketHotkeys(xKeyGrabs());
        reportMissing(
            "offers no global hotkeys: F7 and F8 work only while an X11 window has the focus; "
            "bind keys to `brivolt-clicker --start` and `--stop` in the desktop's settings");
    }
    // KWin runs scripts that may tell; no other compositor tells a client
    // where the pointer is. Chosen before the clicks: KWin's fake input moves
    // the pointer only when it is not already where the reading says.
    CursorReading* cursor = kwinScriptReading(xQueryPointerReading());
    cursorLive = cursor != nullptr;
    if (cursor == nullptr) cursor = xQueryPointerReading();
    chosen.clicks = wlrVirtualPointer();
    if (chosen.clicks == nullptr) chosen.clicks = kwinFakeInput(cursor);
    // Refused by the user, the portal's clicks reach X windows only; none
    // where XTest would ask the same portal again, for the X server.
    if (chosen.clicks == nullptr)
        chosen.clicks = remoteDesktopPortal(xtestAsksThePortal() ? nullptr : xtestInjection());
    if (chosen.clicks == nullptr) {
        chosen.clicks = xtestInjection();
        reportMissing("offers no virtual pointer: clicks reach X11 windows only");
    }
    chosen.cursor = cursor;
    if (!cursorLive)
        reportMissing("does not tell the cursor position: it is read only over X11 windows");
}

const InputServices& inputServices() {
    return chosen;
}

bool injectedClicksPending() {
    return ownWindowReleasesPending() || (chosen.clicks != nullptr && chosen.clicks->delivering());
}

void finishInjectedClicks() {
    if (chosen.clicks != nullptr) chosen.clicks->finish();
}

}  // namespace ws::linux_input

namespace ws {

int GetCursorPos(Point* point) {
    using namespace linux_input;
    if (chosen.cursor == nullptr || point == nullptr) return 0;
    Point reading{};
    const bool read = chosen.cursor->read(&reading);
    if (cursorLive) {
        if (!read) return 0;
        *point = reading;
        return 1;
    }
    // A stale reading repeats itself; only a new one tells where the pointer went.
    if (read && (!lastReading || !samePoint(reading, *lastReading))) {
        lastReading = reading;
        knownCursor = reading;
    }
    if (!knownCursor) return 0;
    *point = *knownCursor;
    return 1;
}

int SetCursorPos(int x, int y) {
    using namespace linux_input;
    if (chosen.clicks == nullptr) return 0;
    const Point target{x, y};
    if (!cursorLive) {
        // The position just read is where the pointer is, as far as anyone
        // knows: moving there could only take it off a native window.
        if (knownCursor && samePoint(*knownCursor, target)) return 1;
        knownCursor = target;
    }
    chosen.clicks->moveTo(x, y);
    return 1;
}

void mouse_event(unsigned flags, unsigned dx, unsigned dy, unsigned, std::uintptr_t) {
    if (linux_input::ClickInjection* clicks = linux_input::chosen.clicks)
        clicks->inject(flags, dx, dy);
}

}  // namespace ws
