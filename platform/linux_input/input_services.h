// The three input services of the Linux window system, each given by one
// provider chosen at start-up for the session the program runs in: injected
// clicks (SetCursorPos, mouse_event), global hotkeys (RegisterHotKey) and the
// cursor position (GetCursorPos). The window itself is always an X window.
#pragma once

#include "platform/platform.h"

namespace ws::x11 {

class ClickInjection {
  public:
    virtual ~ClickInjection() = default;
    // Moves the pointer to root-window pixels.
    virtual void moveTo(int x, int y) = 0;
    // mouse_event: MOUSEEVENTF_* flags, dx and dy as the flags say.
    virtual void inject(unsigned flags, unsigned dx, unsigned dy) = 0;
};

// Keys are MOD_* modifiers with a virtual key; presses go to onHotkeyPressed.
class HotkeyGrabs {
  public:
    virtual ~HotkeyGrabs() = default;
    // False when the key is held by another program (or cannot be had at all).
    virtual bool grab(unsigned modifiers, unsigned virtualKey) = 0;
    virtual void ungrab(unsigned modifiers, unsigned virtualKey) = 0;
};

class CursorReading {
  public:
    virtual ~CursorReading() = default;
    // False when the position cannot be read now.
    virtual bool read(Point* point) = 0;
};

struct InputServices {
    ClickInjection* clicks = nullptr;
    HotkeyGrabs* hotkeys = nullptr;
    CursorReading* cursor = nullptr;
};

// Once, after the application is up.
void chooseInputServices();
// Null members before chooseInputServices.
const InputServices& inputServices();

// From a hotkey provider: a press of a key it holds (auto-repeat filtered).
void onHotkeyPressed(unsigned modifiers, unsigned virtualKey);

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
// True while they have not all come in.
bool injectedClicksPending();

// The providers, one file each, named by what they talk to. Null when the
// session does not offer what the provider needs.
ClickInjection* xtestInjection();
HotkeyGrabs* xKeyGrabs();
CursorReading* xQueryPointerReading();
ClickInjection* wlrVirtualPointer();    // zwlr_virtual_pointer_manager_v1
HotkeyGrabs* swayIpcHotkeys();          // sway's IPC socket (SWAYSOCK)
ClickInjection* kwinFakeInput();        // org_kde_kwin_fake_input
HotkeyGrabs* kglobalaccelHotkeys();     // KDE's org.kde.kglobalaccel
CursorReading* kwinScriptReading();     // a KWin script reporting workspace.cursorPos
ClickInjection* remoteDesktopPortal();  // org.freedesktop.portal.RemoteDesktop
HotkeyGrabs* globalShortcutsPortal();   // org.freedesktop.portal.GlobalShortcuts
// F7 and F8 as X11 grabs, and as --start and --stop from another copy.
HotkeyGrabs* commandSocketHotkeys();

}  // namespace ws::x11
