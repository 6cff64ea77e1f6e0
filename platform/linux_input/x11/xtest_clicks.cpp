// Injected clicks through XTest, in root-window pixels: the space
// XQueryPointer reports, whatever Qt's scaling.
//
// A release injected over one of our own windows is input the program has to
// handle before its next timer tick. Flushing is not enough to know when that
// is: a window manager holding a passive grab on our frame (click to focus)
// gets the press first and replays it when it likes. So we ask the server
// which window the pointer is over, and when it is one of ours the ticks wait
// until as many releases have come in on our connection (own_window_clicks.cpp).
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/linux_input/providers.h"
#include "platform/linux_input/repeated_press.h"
#include "platform/linux_input/x11/pointer_connection.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <X11/extensions/XTest.h>

namespace ws::linux_input {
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
    dropKeptPointerReading();
    PointerAnswer& lastAnswer = lastPointerAnswer();
    if (x != lastAnswer.x || y != lastAnswer.y) lastAnswer.valid = false;
    if (haveXTest(display)) {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    } else {
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    }
}

// A click goes out in one write: the move and the press wait in the buffer for
// the release, which flushes them all. Input with no release after it goes
// out before the loop waits, or with the next round trip.
bool unflushed = false;

void flushInjected(Display* display) {
    XFlush(display);
    unflushed = false;
}

// The second press of a double click follows the first click's release in
// the same write, and the server stamps all of a tick's events with the same
// millisecond. Chromium takes a press with the time of the click before it for
// that click once more, not for a second click: no dblclick, event.detail 1
// both times. XTest's delay argument has the server handle that press (and
// stamp it) a millisecond later: the server sets our connection aside until
// then, the program does not wait. One millisecond is the least there is, and
// enough: measured on Xvfb, Chromium 156 and Firefox ESR 153 count a double
// click every tick at 1000 ms, with the presses 1 to 4 ms apart in server
// time. At 1 ms the next tick's cursor reading waits for that millisecond on
// the server: 770 double clicks a second instead of 930 in one run each on a
// busy machine. Presses of later ticks need nothing (RepeatedPress tells them
// apart).
constexpr unsigned long kRepeatedPressDelayMs = 1;

RepeatedPress repeatedPress;

void pressButton(Display* display, unsigned button, bool press) {
    dropKeptPointerReading();
    if (!haveXTest(display)) return;
    const bool repeated = repeatedPress.repeats(press ? button : 0, press ? 0 : button);
    XTestFakeButtonEvent(display, button, press ? True : False,
                         repeated ? kRepeatedPressDelayMs : CurrentTime);
}

// Root child (window manager frame, or the window itself when unmanaged) of
// each of our top-level windows; forgotten when one is reparented or destroyed.
std::map<Window, Window>& frameOf() {
    static std::map<Window, Window> frames;
    return frames;
}

Window rootChildOf(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    for (;;) {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) return None;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == None) return window;
        window = parent;
    }
}

Window childUnderPointer(Display* display, Window window) {
    Window root = 0, child = None;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned buttons = 0;
    if (!XQueryPointer(display, window, &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &buttons)) {
        return None;
    }
    return child;
}

// Ours when the window under the pointer is inside one of our top-level
// windows, not merely inside its frame (the title bar is the window manager's).
// A foreign window costs at most one round trip.
bool pointerOverOurWindow(Display* display) {
    std::set<Window> ours, frames;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle() == nullptr || !window->isVisible()) continue;
        const Window id = static_cast<Window>(window->winId());
        auto frame = frameOf().find(id);
        if (frame == frameOf().end()) frame = frameOf().emplace(id, rootChildOf(display, id)).first;
        ours.insert(id);
        frames.insert(frame->second);
    }
    const PointerAnswer& lastAnswer = lastPointerAnswer();
    Window under = lastAnswer.valid ? lastAnswer.rootChild
                                    : childUnderPointer(display, DefaultRootWindow(display));
    if (frames.count(under) == 0) return false;
    // Frames are shallow; the bound only guards against a tree changing meanwhile.
    for (int depth = 0; depth < 16 && under != None; ++depth) {
        if (ours.count(under) != 0) return true;
        under = childUnderPointer(display, under);
    }
    return false;
}

// Frames change when a window manager comes, goes or reframes a window.
class FrameWatcher : public QObject, public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
            case XCB_REPARENT_NOTIFY:
                frameOf().erase(reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window);
                break;
            case XCB_DESTROY_NOTIFY:
                frameOf().erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
                break;
            default:
                break;
        }
        return false;
    }
};

void watchInjectedClicks() {
    watchOwnWindowInput();
    static auto* watcher = new FrameWatcher;  // for the life of the program
    QCoreApplication::instance()->installNativeEventFilter(watcher);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     watcher, [] {
                         if (Display* display = pointerDisplay(); unflushed && display != nullptr)
                             flushInjected(display);
                     });
}

class XTestInjection : public ClickInjection {
  public:
    void moveTo(int x, int y) override {
        Display* display = pointerDisplay();
        if (display == nullptr) return;
        movePointer(display, x, y);
        repeatedPress.repeats(0, 0);  // a move: the next press is a new click
        unflushed = true;
    }

    void inject(unsigned flags, unsigned dx, unsigned dy) override {
        Display* display = pointerDisplay();
        if (display == nullptr) return;
        if (flags & MOUSEEVENTF_MOVE) {
            if (flags & MOUSEEVENTF_ABSOLUTE) {
                // Normalised 0..65535 over the screen.
                const Screen* screen = DefaultScreenOfDisplay(display);
                movePointer(display,
                            static_cast<int>((dx & 0xFFFF) * WidthOfScreen(screen) / 65536),
                            static_cast<int>((dy & 0xFFFF) * HeightOfScreen(screen) / 65536));
            } else if (haveXTest(display)) {
                dropKeptPointerReading();
                lastPointerAnswer().valid = false;
                XTestFakeRelativeMotionEvent(display, static_cast<int>(dx), static_cast<int>(dy),
                                             CurrentTime);
            }
        }
        if (flags & MOUSEEVENTF_LEFTDOWN) pressButton(display, 1, true);
        if (flags & MOUSEEVENTF_LEFTUP) pressButton(display, 1, false);
        if (flags & MOUSEEVENTF_RIGHTDOWN) pressButton(display, 3, true);
        if (flags & MOUSEEVENTF_RIGHTUP) pressButton(display, 3, false);
        const int releases = releasesIn(flags);
        if (releases == 0) {
            unflushed = true;
        } else {
            if (haveXTest(display) && pointerOverOurWindow(display))
                awaitInjectedReleases(releases);
            flushInjected(display);
        }
        repeatedPress.callEnded();
    }
};

// A file of /proc, whole, or "" when it cannot be read: the process may end
// while it is read. Plain reads, no streams: a stream's failed read throws,
// and nothing here may end the program.
std::string procFile(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(fd);
    return text;
}

// How the X server of our connection, or the compositor that started it,
// was started: a process's command line, and its parent.
std::vector<std::string> commandLine(pid_t pid) {
    const std::string text = procFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\0', at), text.size());
        arguments.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return arguments;
}

pid_t parentOf(pid_t pid) {
    // /proc/PID/stat: "pid (name) state ppid ...", the name may hold spaces.
    const std::string stat = procFile("/proc/" + std::to_string(pid) + "/stat");
    const auto end = stat.rfind(')');
    if (end == std::string::npos) return 0;
    char state = 0;
    int parent = 0;
    return std::sscanf(stat.c_str() + end + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
}

}  // namespace

bool xtestAsksThePortal() {
    Display* display = pointerDisplay();
    if (display == nullptr) return false;
    // The process that listens on the X socket: the X server, or the
    // compositor that made the socket and started Xwayland on it (mutter).
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.pid <= 0)
        return false;
    // Our display's name as the server has it on its command line: ":1" of
    // ":1.0" or "unix:1".
    std::string name = DisplayString(display);
    name = name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':'));
    name = name.substr(0, name.find('.'));
    const auto serves = [&](pid_t pid) {
        const std::vector<std::string> arguments = commandLine(pid);
        return std::find(arguments.begin(), arguments.end(), name) != arguments.end() &&
               std::find(arguments.begin(), arguments.end(), "-enable-ei-portal") !=
                   arguments.end();
    };
    if (serves(peer.pid)) return true;
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(processes)) {
        char* rest = nullptr;
        const long pid = std::strtol(entry->d_name, &rest, 10);
        if (pid <= 0 || *rest != '\0') continue;
        if (parentOf(static_cast<pid_t>(pid)) == peer.pid && serves(static_cast<pid_t>(pid))) {
            found = true;
            break;
        }
    }
    ::closedir(processes);
    return found;
}

ClickInjection* xtestInjection() {
    static XTestInjection* injection = nullptr;
    if (injection == nullptr) {
        watchInjectedClicks();
        injection = new XTestInjection;
    }
    return injection;
}

}  // namespace ws::linux_input
