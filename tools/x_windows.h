// Window look-ups shared by the tools: by title, frame extents, properties.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace xtools {

// _NET_WM_NAME (UTF-8) if set, else WM_NAME; empty when neither is.
std::string windowTitle(Display* display, Window window);

// Every window below the root (frames' children included) whose title is
// exactly `title`, in stacking order.
std::vector<Window> findWindowsByTitle(Display* display, const std::string& title);

struct Rect {
    int x = 0, y = 0;
    int width = 0, height = 0;
};

// The window's inside in root coordinates.
Rect absoluteGeometry(Display* display, Window window);

struct Extents {
    long left = 0, right = 0, top = 0, bottom = 0;
};

// _NET_FRAME_EXTENTS set by the window manager; zero without one.
Extents frameExtents(Display* display, Window window);

// Names of the atoms of an ATOM[] property; empty when unset.
std::vector<std::string> atomListProperty(Display* display, Window window, const char* name);

// Parses "0x1a00003" or "27262979".
bool parseWindowId(const char* text, Window* window);

// Installs an X error handler that records instead of exiting; returns and
// clears the last error code seen since the previous call (Success if none).
void trapErrors();
int takeTrappedError(Display* display);

}  // namespace xtools
