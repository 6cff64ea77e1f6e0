// The Qt application behind the window system, when there is a display.
#pragma once

namespace ws::x11 {

bool applicationRunning();
// Opens and closes a connection of its own, before Qt is asked to.
bool displayReachable();
// Hands everything queued on Qt's X connection to the server.
void flushDisplay();

}  // namespace ws::x11
