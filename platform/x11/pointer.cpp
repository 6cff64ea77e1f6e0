// The cursor and injected button events, in root-window pixels: the space
// XQueryPointer reports and XTest injects in, whatever Qt's scaling.
#include <QGuiApplication>

#include "platform/platform.h"
#include "platform/x11/x11_connection.h"

#include <X11/extensions/XTest.h>

namespace ws::x11 {
namespace {

bool haveXTest(Display* display) {
    static Display* checked = nullptr;
    static bool present = false;
    if (checked != display) {
        int event = 0, error = 0, major = 0, minor = 0;
        present = XTestQueryExtension(display, &event, &error, &major, &minor) == True;
        checked = display;
    }
    return present;
}

void movePointer(Display* display, int x, int y) {
    if (haveXTest(display)) {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    } else {
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    }
}

void pressButton(Display* display, unsigned button, bool press) {
    if (haveXTest(display))
        XTestFakeButtonEvent(display, button, press ? True : False, CurrentTime);
}

}  // namespace
}  // namespace ws::x11

namespace ws {

int GetCursorPos(Point* point) {
    Display* display = x11::xDisplay();
    if (display == nullptr || point == nullptr) return 0;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned buttons = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                       &windowY, &buttons)) {
        return 0;  // the pointer is on another screen
    }
    point->x = rootX;
    point->y = rootY;
    return 1;
}

int SetCursorPos(int x, int y) {
    Display* display = x11::xDisplay();
    if (display == nullptr) return 0;
    x11::movePointer(display, x, y);
    XFlush(display);
    return 1;
}

void mouse_event(unsigned flags, unsigned dx, unsigned dy, unsigned, std::uintptr_t) {
    Display* display = x11::xDisplay();
    if (display == nullptr) return;
    if (flags & MOUSEEVENTF_MOVE) {
        if (flags & MOUSEEVENTF_ABSOLUTE) {
            // Normalised 0..65535 over the screen.
            const Screen* screen = DefaultScreenOfDisplay(display);
            x11::movePointer(display,
                             static_cast<int>((dx & 0xFFFF) * WidthOfScreen(screen) / 65536),
                             static_cast<int>((dy & 0xFFFF) * HeightOfScreen(screen) / 65536));
        } else if (x11::haveXTest(display)) {
            XTestFakeRelativeMotionEvent(display, static_cast<int>(dx), static_cast<int>(dy),
                                         CurrentTime);
        }
    }
    if (flags & MOUSEEVENTF_LEFTDOWN) x11::pressButton(display, 1, true);
    if (flags & MOUSEEVENTF_LEFTUP) x11::pressButton(display, 1, false);
    if (flags & MOUSEEVENTF_RIGHTDOWN) x11::pressButton(display, 3, true);
    if (flags & MOUSEEVENTF_RIGHTUP) x11::pressButton(display, 3, false);
    XFlush(display);
}

}  // namespace ws
