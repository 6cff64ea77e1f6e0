#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace xtools {
namespace {

int lastError = Success;

int recordError(Display*, XErrorEvent* event) {
    lastError = event->error_code;
    return 0;
}

std::string textProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data && format == 8) {
        text.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return text;
}

void collect(Display* display, Window window, const std::string& title,
             std::vector<Window>* found) {
    if (windowTitle(display, window) == title) found->push_back(window);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) collect(display, children[i], title, found);
    if (children) XFree(children);
}

}  // namespace

std::string windowTitle(Display* display, Window window) {
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string title = textProperty(display, window, netName, utf8);
    if (title.empty()) title = textProperty(display, window, XA_WM_NAME, AnyPropertyType);
    return title;
}

std::vector<Window> findWindowsByTitle(Display* display, const std::string& title) {
    std::vector<Window> found;
    trapErrors();  // windows may vanish while the tree is walked
    collect(display, DefaultRootWindow(display), title, &found);
    takeTrappedError(display);
    return found;
}

Rect absoluteGeometry(Display* display, Window window) {
    Rect rect;
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth))
        return rect;
    XTranslateCoordinates(display, window, root, 0, 0, &rect.x, &rect.y, &child);
    rect.width = static_cast<int>(width);
    rect.height = static_cast<int>(height);
    return rect;
}

Extents frameExtents(Display* display, Window window) {
    Extents extents;
    Atom property = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &actualType,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
        const long* values = reinterpret_cast<const long*>(data);
        extents = {values[0], values[1], values[2], values[3]};
    }
    if (data) XFree(data);
    return extents;
}

std::vector<std::string> atomListProperty(Display* display, Window window, const char* name) {
    std::vector<std::string> names;
    Atom property = XInternAtom(display, name, False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, XA_ATOM, &actualType, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* atomName = XGetAtomName(display, atoms[i]);
            if (atomName) {
                names.emplace_back(atomName);
                XFree(atomName);
            }
        }
    }
    if (data) XFree(data);
    return names;
}

bool parseWindowId(const char* text, Window* window) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 0);
    if (!end || *end || value == 0) return false;
    *window = value;
    return true;
}

void trapErrors() {
    lastError = Success;
    XSetErrorHandler(recordError);
}

int takeTrappedError(Display* display) {
    XSync(display, False);
    int error = lastError;
    lastError = Success;
    return error;
}

}  // namespace xtools
