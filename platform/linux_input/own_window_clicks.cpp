// Clicks injected over our own windows come back to us as input, which the
// program has to handle before its next timer tick: the ticks wait until as
// many releases have come in on Qt's connection.
//
// Whether the pointer is in one of our windows, from the X server's crossing
// and motion events, is for providers whose input does not go through the X
// server. On Xwayland a query would answer where the pointer last was over an
// X window. Crossings follow the compositor's pointer (Xwayland leaves our
// window for its root when the pointer leaves its surfaces), except that a
// window mapped under that stale position is entered too, with no motion: so
// the pointer counts as in our window once it has moved there.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>
#include <set>

#include "platform/linux_input/providers.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <X11/extensions/XI2proto.h>
#include <X11/extensions/XInput2.h>

namespace ws::linux_input {
namespace {

// A release swallowed on the way (another client's active grab, a window
// manager that does not replay) must not stop the ticks for good.
constexpr int kReleaseWaitMs = 1000;

int releasesAwaited = 0;
QTimer* releaseWait = nullptr;

// Our windows the pointer is in (more than one while it is in a child), and
// whether it has moved since it came into them.
std::set<xcb_window_t> windowsEntered;
bool movedInside = false;

void stopAwaitingReleases() {
    releasesAwaited = 0;
    releaseWait->stop();
    host().releaseHeldTicks();
}

void onReleaseArrived() {
    if (releasesAwaited > 0 && --releasesAwaited == 0) stopAwaitingReleases();
}

void forgetWindow(xcb_window_t window) {
    windowsEntered.erase(window);
    if (windowsEntered.empty()) movedInside = false;
}

void onMotion() {
    if (!windowsEntered.empty()) movedInside = true;
}

void onCrossing(bool enter, xcb_window_t window, int mode, int detail) {
    if (window == host().rootWindow()) return;  // Qt listens there too: not one of ours
    if (enter) {
        windowsEntered.insert(window);
        return;
    }
    if (detail == XCB_NOTIFY_DETAIL_INFERIOR) return;  // into a child: still in
    forgetWindow(window);
    // The pointer has moved off our windows: a release still awaited would
    // have come before, or does not come to us at all. A grab (a window
    // manager's on click, replayed to us after) is no move.
    if (mode == XCB_NOTIFY_MODE_NORMAL && windowsEntered.empty() && releasesAwaited > 0)
        stopAwaitingReleases();
}

// XInput's major opcode (Qt takes pointer events from it when present) and the
// master pointer injected events go through.
int inputOpcode = -1;
int masterPointer = -1;

// Counted as they come off the connection, before Qt hands them to the widgets
// (which it does right after, in the same pass, before any posted event): the
// tick released here is posted at low priority, so whatever the widget's
// handler posts or kills in answer still comes first. Counting here rather
// than at the widgets also counts releases Qt drops, e.g. on a window blocked
// by a modal one.
class OwnWindowWatcher : public QObject, public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
            case XCB_BUTTON_RELEASE:
                onReleaseArrived();
                break;
            case XCB_ENTER_NOTIFY:
            case XCB_LEAVE_NOTIFY: {
                auto* crossing = reinterpret_cast<xcb_enter_notify_event_t*>(event);
                onCrossing(crossing->response_type == XCB_ENTER_NOTIFY, crossing->event,
                           crossing->mode, crossing->detail);
                break;
            }
            case XCB_MOTION_NOTIFY:
                onMotion();
                break;
            case XCB_GE_GENERIC:
                onInputEvent(event);
                break;
            case XCB_DESTROY_NOTIFY:
                forgetWindow(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
                break;
            default:
                break;
        }
        return false;
    }

  private:
    // Qt also listens to the slave devices, whose copy of a click is not held
    // by a window manager's grab: only the master's events are the ones the
    // widgets get.
    static void onInputEvent(const xcb_generic_event_t* event) {
        auto* device = reinterpret_cast<const xXIDeviceEvent*>(event);
        if (device->extension != inputOpcode || device->deviceid != masterPointer) return;
        if (device->evtype == XI_ButtonRelease) {
            onReleaseArrived();
        } else if (device->evtype == XI_Motion) {
            onMotion();
        } else if (device->evtype == XI_Enter || device->evtype == XI_Leave) {
            auto* crossing = reinterpret_cast<const xXIEnterEvent*>(event);
            onCrossing(crossing->evtype == XI_Enter, crossing->event, crossing->mode,
                       crossing->detail);
        }
    }
};

}  // namespace

void watchOwnWindowInput() {
    if (releaseWait != nullptr) return;
    auto* watcher = new OwnWindowWatcher;
    QCoreApplication::instance()->installNativeEventFilter(watcher);
    if (Display* display = host().display()) {
        int firstEvent = 0, firstError = 0;
        if (!XQueryExtension(display, "XInputExtension", &inputOpcode, &firstEvent, &firstError) ||
            !XIGetClientPointer(display, None, &masterPointer)) {
            inputOpcode = -1;
        }
    }
    releaseWait = new QTimer(watcher);
    releaseWait->setSingleShot(true);
    releaseWait->setInterval(kReleaseWaitMs);
    QObject::connect(releaseWait, &QTimer::timeout, watcher, [] { stopAwaitingReleases(); });
}

int releasesIn(unsigned flags) {
    return ((flags & MOUSEEVENTF_LEFTUP) != 0 ? 1 : 0) +
           ((flags & MOUSEEVENTF_RIGHTUP) != 0 ? 1 : 0);
}

void awaitInjectedReleases(int releases) {
    if (releaseWait == nullptr || releases <= 0) return;
    releasesAwaited += releases;
    releaseWait->start();
}

bool pointerInOurWindow() {
    return !windowsEntered.empty() && movedInside;
}

bool ownWindowReleasesPending() {
    return releasesAwaited > 0;
}

}  // namespace ws::linux_input
