// x-probe: answers the questions the tests ask the X server about windows.
//   x-probe find TITLE         ids of the mapped windows titled TITLE (exit 1: none), not
//                              counting the frames mutter 44 and later draw for X
//                              windows, which carry their window's title
//   x-probe geometry WINDOW    "client X Y W H frame LEFT RIGHT TOP BOTTOM"
//   x-probe title WINDOW       its _NET_WM_NAME (or WM_NAME), UTF-8
//   x-probe atoms WINDOW PROP  the atom names of an ATOM[] property, one a line
//   x-probe focus              the window holding the keyboard focus
//   x-probe toplevels          "ID X Y W H override|managed" for every mapped
//                              child of the root
//   x-probe buttons            the pointer buttons held down, "buttons 1 3" or "buttons"
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "x_windows.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: x-probe find TITLE | geometry WINDOW | title WINDOW | atoms WINDOW PROP "
                 "| focus | toplevels | buttons\n");
    return 2;
}

int printTopLevels(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    xtools::trapErrors();
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 1;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
        if (attributes.map_state != IsViewable) continue;
        std::printf("0x%lx %d %d %d %d %s\n", children[i], attributes.x, attributes.y,
                    attributes.width, attributes.height,
                    attributes.override_redirect ? "override" : "managed");
    }
    if (children) XFree(children);
    xtools::takeTrappedError(display);
    return 0;
}

// A frame window of mutter's frames client (its class "mutter-x11-frames").
bool mutterFrame(Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool frame =
        hint.res_class != nullptr && std::strcmp(hint.res_class, "mutter-x11-frames") == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return frame;
}

void printButtons(Display* display) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                  &mask);
    std::printf("buttons");
    for (unsigned int button = 1; button <= 5; ++button)
        if (mask & (Button1Mask << (button - 1))) std::printf(" %u", button);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string command = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x-probe: cannot open display\n");
        return 2;
    }
    Window window = 0;
    bool needsWindow = command == "geometry" || command == "title" || command == "atoms";
    if (needsWindow && (argc < 3 || !xtools::parseWindowId(argv[2], &window))) return usage();

    int status = 0;
    if (command == "find" && argc == 3) {
        status = 1;
        xtools::trapErrors();
        for (Window found : xtools::findWindowsByTitle(display, argv[2])) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, found, &attributes)) continue;
            if (attributes.map_state != IsViewable || mutterFrame(display, found)) continue;
            std::printf("0x%lx\n", found);
            status = 0;
        }
        xtools::takeTrappedError(display);
    } else if (command == "geometry" && argc == 3) {
        xtools::trapErrors();
        xtools::Rect rect = xtools::absoluteGeometry(display, window);
        xtools::Extents frame = xtools::frameExtents(display, window);
        if (xtools::takeTrappedError(display) != Success) return 1;
        std::printf("client %d %d %d %d frame %ld %ld %ld %ld\n", rect.x, rect.y, rect.width,
                    rect.height, frame.left, frame.right, frame.top, frame.bottom);
    } else if (command == "title" && argc == 3) {
        std::printf("%s\n", xtools::windowTitle(display, window).c_str());
    } else if (command == "atoms" && argc == 4) {
        for (const std::string& name : xtools::atomListProperty(display, window, argv[3]))
            std::printf("%s\n", name.c_str());
    } else if (command == "focus" && argc == 2) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        std::printf("0x%lx\n", focus);
    } else if (command == "toplevels" && argc == 2) {
        status = printTopLevels(display);
    } else if (command == "buttons" && argc == 2) {
        printButtons(display);
    } else {
        status = usage();
    }
    XCloseDisplay(display);
    return status;
}
