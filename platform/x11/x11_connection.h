// Qt's own X connection, for the translation units that speak X directly.
// Include after every Qt header: the X headers' macros clash with Qt's names.
#pragma once

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace ws::x11 {

// Null without a running application.
Display* xDisplay();
xcb_connection_t* xConnection();
xcb_window_t xRootWindow();

// Once, after the application is up: keeps XKB state notifications about
// pointer buttons off Qt's connection.
void narrowKeyboardStateEvents();

}  // namespace ws::x11
