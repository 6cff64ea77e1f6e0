// What the providers share, and their factories, which only the chooser
// (input_services.cpp) calls: a provider never calls another.
#pragma once

#include "platform/linux_input/input_services.h"

namespace ws::linux_input {

// The window system's calls, as chooseInputServices was given them.
const InputHost& host();

// For click providers (own_window_clicks.cpp), once before their first click:
// watches what comes back to our windows.
void watchOwnWindowInput();
// Whether the pointer has moved into one of our windows, as the X server's
// events have told so far (on Xwayland: while it is over one of its surfaces).
bool pointerInOurWindow();
// How many releases MOUSEEVENTF_* flags inject.
int releasesIn(unsigned flags);
// Releases injected over our windows: timer ticks wait until as many have
// come in, or a second has passed.
void awaitInjectedReleases(int releases);
// Whether releases so awaited have not all come in yet.
bool ownWindowReleasesPending();

// The providers, one file each, named by what they talk to and the service
// they give. Null when the session does not offer what the provider needs.
ClickInjection* xtestInjection();       // x11/xtest_clicks.cpp
// Whether the X server sends XTest's input on through the desktop portal's
// remote desktop (Xwayland started with -enable-ei-portal, as mutter 50
// does): there the first click through XTest makes the desktop ask the user
// again, for the X server, and XTest reaches nothing until the user allows it.
bool xtestAsksThePortal();              // x11/xtest_clicks.cpp
HotkeyGrabs* xKeyGrabs();               // x11/key_grab_hotkeys.cpp
CursorReading* xQueryPointerReading();  // x11/query_pointer_cursor.cpp
ClickInjection* wlrVirtualPointer();    // wlroots/: zwlr_virtual_pointer_manager_v1
HotkeyGrabs* swayIpcHotkeys();          // wlroots/: sway's IPC socket (SWAYSOCK)
// kde/: org_kde_kwin_fake_input; `cursor` tells where the pointer is.
ClickInjection* kwinFakeInput(CursorReading* cursor);
HotkeyGrabs* kglobalaccelHotkeys();  // kde/: KDE's org.kde.kglobalaccel
// kde/: a KWin script reporting workspace.cursorPos; until its first report
// the position comes from the fallback.
CursorReading* kwinScriptReading(CursorReading* fallback);
// portal/: org.freedesktop.portal.RemoteDesktop; once the user refuses, the
// clicks go to the fallback.
ClickInjection* remoteDesktopPortal(ClickInjection* refusedFallback);
// portal/: org.freedesktop.portal.GlobalShortcuts; keys the portal does not
// bind go to the fallback.
HotkeyGrabs* globalShortcutsPortal(HotkeyGrabs* unboundFallback);
// command_socket.cpp: the given keys (X11 grabs), with F7 and F8 also taken
// as --start and --stop from another copy.
HotkeyGrabs* commandSocketHotkeys(HotkeyGrabs* keys);

}  // namespace ws::linux_input
