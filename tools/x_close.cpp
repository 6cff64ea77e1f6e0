// x-close: asks a window to close the way a window manager's close box does,
// with a WM_DELETE_WINDOW client message (ICCCM 4.2.8.1). Destroying the
// window instead would skip the program's own close handling.
// Usage: x-close (--id WINDOW | --title TEXT)
// Exit status: 0 sent, 1 no such window, 2 usage or no display,
// 3 the window does not take WM_DELETE_WINDOW.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "x_windows.h"

namespace {

bool takesDeleteWindow(Display* display, Window window) {
    std::vector<std::string> protocols = xtools::atomListProperty(display, window, "WM_PROTOCOLS");
    return std::find(protocols.begin(), protocols.end(), "WM_DELETE_WINDOW") != protocols.end();
}

void sendDeleteWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "--id" && std::string(argv[1]) != "--title")) {
        std::fprintf(stderr, "usage: x-close (--id WINDOW | --title TEXT)\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x-close: cannot open display\n");
        return 2;
    }
    std::vector<Window> windows;
    if (std::string(argv[1]) == "--id") {
        Window window = 0;
        if (!xtools::parseWindowId(argv[2], &window)) {
            std::fprintf(stderr, "x-close: bad window id %s\n", argv[2]);
            return 2;
        }
        windows.push_back(window);
    } else {
        windows = xtools::findWindowsByTitle(display, argv[2]);
    }
    if (windows.empty()) {
        std::fprintf(stderr, "x-close: no window titled %s\n", argv[2]);
        return 1;
    }
    int status = 0;
    xtools::trapErrors();
    for (Window window : windows) {
        if (!takesDeleteWindow(display, window)) {
            std::fprintf(stderr, "x-close: 0x%lx does not take WM_DELETE_WINDOW\n", window);
            status = 3;
            continue;
        }
        sendDeleteWindow(display, window);
        std::printf("close request sent to 0x%lx\n", window);
    }
    if (xtools::takeTrappedError(display) != Success) {
        std::fprintf(stderr, "x-close: no window %s\n", argv[2]);
        status = 1;
    }
    XCloseDisplay(display);
    return status;
}
