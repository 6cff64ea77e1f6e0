#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include "platform/x11/application.h"
#include "platform/x11/x11_connection.h"

#include <X11/XKBlib.h>

namespace ws::x11 {
namespace {

QNativeInterface::QX11Application* nativeApplication() {
    if (!applicationRunning() || qApp == nullptr) return nullptr;
    return qApp->nativeInterface<QNativeInterface::QX11Application>();
}

}  // namespace

Display* xDisplay() {
    auto* native = nativeApplication();
    return native == nullptr ? nullptr : native->display();
}

xcb_connection_t* xConnection() {
    auto* native = nativeApplication();
    return native == nullptr ? nullptr : native->connection();
}

xcb_window_t xRootWindow() {
    xcb_connection_t* connection = xConnection();
    if (connection == nullptr) return 0;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    Display* display = xDisplay();
    int screen = display != nullptr ? DefaultScreen(display) : 0;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (; it.rem > 0 && screen > 0; --screen) xcb_screen_next(&it);
    return it.rem > 0 ? it.data->root : 0;
}

// Qt asks for every detail of the keyboard state but uses only the modifiers
// and the group. Pointer buttons are part of that state too: each injected
// press and release would otherwise send Qt an event, waking its reader thread
// and then the event loop, twice per click.
void narrowKeyboardStateEvents() {
    Display* display = xDisplay();
    if (display == nullptr) return;
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbPointerButtonMask, 0);
    XFlush(display);
}

DisplayProbe::DisplayProbe() : connection_(xcb_connect(nullptr, nullptr)) {}

DisplayProbe::~DisplayProbe() {
    xcb_disconnect(static_cast<xcb_connection_t*>(connection_));
}

bool DisplayProbe::reached() const {
    return xcb_connection_has_error(static_cast<xcb_connection_t*>(connection_)) == 0;
}

void flushDisplay() {
    if (Display* display = xDisplay()) {
        XFlush(display);
    } else if (xcb_connection_t* connection = xConnection()) {
        xcb_flush(connection);
    }
}

}  // namespace ws::x11
