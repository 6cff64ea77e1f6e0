// The three input services of the Linux window system, each given by one
// provider chosen at start-up for the session the program runs in: injected
// clicks (SetCursorPos, mouse_event), global hotkeys (RegisterHotKey) and the
// cursor position (GetCursorPos). The window itself is always an X window.
//
// This is the one header of the providers that the window system includes;
// what the providers need of the window system it hands them in InputHost.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct _XDisplay;
struct xcb_connection_t;

namespace ws::linux_input {

class ClickInjection {
  public:
    virtual ~ClickInjection() = default;
    // Moves the pointer to root-window pixels.
    virtual void moveTo(int x, int y) = 0;
    // mouse_event: MOUSEEVENTF_* flags, dx and dy as the flags say.
    virtual void inject(unsigned flags, unsigned dx, unsigned dy) = 0;
    // True while injected events are still on their way out: timer ticks
    // wait, and the provider calls the host's releaseHeldTicks once they are out.
    virtual bool delivering() const { return false; }
    // Before the program ends: delivers the button events still on their way.
    virtual void finish() {}
};

// Keys are MOD_* modifiers with a virtual key; presses go to the host's
// hotkeyPressed.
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

// What the window system gives the providers: its X connection (Qt's) and
// the calls that go back to it. The connection calls answer null once the
// display is gone.
struct InputHost {
    _XDisplay* (*display)();
    xcb_connection_t* (*connection)();
    std::uint32_t (*rootWindow)();
    // The X id of the program's main window, 0 while it has none: the parent
    // of what a desktop shows on the program's behalf.
    std::uint32_t (*mainWindow)();
    // A press of a key a provider holds (auto-repeat filtered).
    void (*hotkeyPressed)(unsigned modifiers, unsigned virtualKey);
    // Ticks held back for injected clicks go out again.
    void (*releaseHeldTicks)();
};

// Once, after the application is up.
void chooseInputServices(const InputHost& host);
// Null members before chooseInputServices.
const InputServices& inputServices();
// At the end of the run, also once the display is gone: no injected press is
// left without its release.
void finishInjectedClicks();

// True while injected clicks are on their way out, or releases injected over
// our windows have not all come back: timer ticks wait for them (or a second).
bool injectedClicksPending();

// For a command line of exactly one --start or --stop: passes it on to the
// running copy and returns the exit status (0 passed, 1 no running copy takes
// it); -1 for any other command line, which starts the program as usual.
int passCommandLine(int argc, char** argv);

}  // namespace ws::linux_input
