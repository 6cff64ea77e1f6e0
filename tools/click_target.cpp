// click-target: a plain X window that logs every button press and release
// it receives, one line each, flushed at once, so that a test can follow
// what an injector really delivered:
//   mapped 0x<id> <x> <y> <width> <height>      (root coordinates)
//   press <button> <x_root> <y_root> <server time ms>
//   release <button> <x_root> <y_root> <server time ms>
//   key-press <keysym> <modifier state> <server time ms>
//   focus-in | focus-out
//   close-request                               (WM_DELETE_WINDOW; then it exits)
// Usage: click-target [--geometry WxH+X+Y] [--title TEXT] [--out FILE] [--focus]
//                     [--managed]
// The window is override-redirect unless --managed: a window manager's
// passive button grabs on the windows it manages can swallow the second
// click of a fast double click, and a click on a managed window moves the
// focus. With --focus it takes the keyboard focus once mapped.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/select.h>

#include "x_windows.h"

namespace {

struct Options {
    int x = 0, y = 0;
    unsigned int width = 400, height = 300;
    std::string title = "click-target";
    const char* out = nullptr;
    bool takeFocus = false;
    bool managed = false;
};

volatile std::sig_atomic_t stopRequested = 0;

void onTerminate(int) {
    stopRequested = 1;
}

bool parseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--geometry" && hasValue) {
            int flags = XParseGeometry(argv[++i], &options->x, &options->y, &options->width,
                                       &options->height);
            if (!(flags & WidthValue) || !(flags & HeightValue)) return false;
        } else if (arg == "--title" && hasValue) {
            options->title = argv[++i];
        } else if (arg == "--out" && hasValue) {
            options->out = argv[++i];
        } else if (arg == "--focus") {
            options->takeFocus = true;
        } else if (arg == "--managed") {
            options->managed = true;
        } else {
            return false;
        }
    }
    return true;
}

Window createTargetWindow(Display* display, const Options& options) {
    int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x3050a0;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                            StructureNotifyMask | ExposureMask | FocusChangeMask;
    attributes.override_redirect = options.managed ? False : True;
    Window window =
        XCreateWindow(display, RootWindow(display, screen), options.x, options.y, options.width,
                      options.height, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWEventMask | CWOverrideRedirect, &attributes);

    // A user-given position and size, so that a window manager keeps both.
    XSizeHints* sizeHints = XAllocSizeHints();
    sizeHints->flags = USPosition | USSize | PMinSize | PMaxSize;
    sizeHints->x = options.x;
    sizeHints->y = options.y;
    sizeHints->min_width = sizeHints->max_width = static_cast<int>(options.width);
    sizeHints->min_height = sizeHints->max_height = static_cast<int>(options.height);
    XWMHints* wmHints = XAllocWMHints();
    wmHints->flags = InputHint;
    wmHints->input = True;
    XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, sizeHints, wmHints, nullptr);
    XFree(sizeHints);
    XFree(wmHints);
    XStoreName(display, window, options.title.c_str());
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window, netName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(options.title.data()),
                    static_cast<int>(options.title.size()));
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    return window;
}

void logButton(std::FILE* log, const XButtonEvent& event) {
    std::fprintf(log, "%s %u %d %d %lu\n", event.type == ButtonPress ? "press" : "release",
                 event.button, event.x_root, event.y_root, event.time);
    std::fflush(log);
}

void logKey(std::FILE* log, XKeyEvent& event) {
    KeySym keysym = XLookupKeysym(&event, 0);
    const char* name = XKeysymToString(keysym);
    std::fprintf(log, "key-press %s %u %lu\n", name ? name : "NoSymbol", event.state, event.time);
    std::fflush(log);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: click-target [--geometry WxH+X+Y] [--title TEXT] [--out FILE] "
                     "[--focus] [--managed]\n");
        return 2;
    }
    std::FILE* log = options.out ? std::fopen(options.out, "w") : stdout;
    if (!log) {
        std::perror(options.out);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "click-target: cannot open display\n");
        return 2;
    }
    // SIGTERM and SIGINT stay blocked except inside pselect(), so that they
    // never interrupt an Xlib call half-way; there they end the loop.
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigset_t terminating, waiting;
    sigemptyset(&terminating);
    sigaddset(&terminating, SIGTERM);
    sigaddset(&terminating, SIGINT);
    sigprocmask(SIG_BLOCK, &terminating, &waiting);

    Window window = createTargetWindow(display, options);
    XMapRaised(display, window);
    XFlush(display);

    bool mappedLogged = false;
    int connection = ConnectionNumber(display);
    while (!stopRequested) {
        if (!XPending(display)) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(connection, &readable);
            pselect(connection + 1, &readable, nullptr, nullptr, nullptr, &waiting);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case ButtonPress:
            case ButtonRelease:
                logButton(log, event.xbutton);
                break;
            case KeyPress:
                logKey(log, event.xkey);
                break;
            case FocusIn:
            case FocusOut:
                if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed) {
                    std::fprintf(log, "%s\n", event.type == FocusIn ? "focus-in" : "focus-out");
                    std::fflush(log);
                }
                break;
            case Expose:
                // The first exposure: mapped, reparented and placed by any
                // window manager, so the position printed is the final one.
                if (!mappedLogged) {
                    mappedLogged = true;
                    if (options.takeFocus)
                        XSetInputFocus(display, window, RevertToParent, CurrentTime);
                    xtools::Rect rect = xtools::absoluteGeometry(display, window);
                    std::fprintf(log, "mapped 0x%lx %d %d %d %d\n", window, rect.x, rect.y,
                                 rect.width, rect.height);
                    std::fflush(log);
                }
                break;
            case ClientMessage:
                if (static_cast<Atom>(event.xclient.data.l[0]) ==
                    XInternAtom(display, "WM_DELETE_WINDOW", False)) {
                    std::fprintf(log, "close-request\n");
                    std::fflush(log);
                    stopRequested = 1;
                }
                break;
            default:
                break;
        }
    }
    XCloseDisplay(display);
    if (log != stdout) std::fclose(log);
    return 0;
}
