// grab-check: tells whether another client could take a key system-wide right
// now, by grabbing it on the root window (with every combination of the lock
// modifiers, as a global hotkey needs) and letting go again.
// Usage: grab-check [--shift] [--hold] KEYSYM      e.g. grab-check F7
// Prints "<key>: free" and exits 0, or "<key>: taken" and exits 1. With
// --hold it keeps a free key, as another program's hotkey, prints
// "<key>: held" and waits to be ended by a signal.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "x_windows.h"

namespace {

unsigned int modifierMaskOf(Display* display, KeySym keysym) {
    KeyCode keycode = XKeysymToKeycode(display, keysym);
    unsigned int mask = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (keycode && map->modifiermap[modifier * map->max_keypermod + k] == keycode)
                mask |= 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

std::vector<unsigned int> lockCombinations(Display* display) {
    unsigned int locks[] = {LockMask, modifierMaskOf(display, XK_Num_Lock),
                            modifierMaskOf(display, XK_Scroll_Lock)};
    std::vector<unsigned int> combinations;
    for (unsigned int bits = 0; bits < 8; ++bits) {
        unsigned int mask = 0;
        for (int i = 0; i < 3; ++i)
            if (bits & (1u << i)) mask |= locks[i];
        combinations.push_back(mask);
    }
    return combinations;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned int modifiers = 0;
    int next = 1;
    if (next < argc && std::string(argv[next]) == "--shift") {
        modifiers = ShiftMask;
        ++next;
    }
    bool hold = false;
    if (next < argc && std::string(argv[next]) == "--hold") {
        hold = true;
        ++next;
    }
    if (next + 1 != argc) {
        std::fprintf(stderr, "usage: grab-check [--shift] [--hold] KEYSYM\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "grab-check: cannot open display\n");
        return 2;
    }
    KeySym keysym = XStringToKeysym(argv[next]);
    KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (!keycode) {
        std::fprintf(stderr, "grab-check: unknown key %s\n", argv[next]);
        return 2;
    }
    Window root = DefaultRootWindow(display);
    bool taken = false;
    for (unsigned int locks : lockCombinations(display)) {
        xtools::trapErrors();
        XGrabKey(display, keycode, modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
        if (xtools::takeTrappedError(display) == BadAccess) {
            taken = true;
        } else if (!hold) {
            XUngrabKey(display, keycode, modifiers | locks, root);
        }
    }
    XSync(display, False);
    const char* answer = taken ? "taken" : hold ? "held" : "free";
    std::printf("%s%s: %s\n", modifiers ? "Shift+" : "", argv[next], answer);
    if (hold && !taken) {
        std::fflush(stdout);
        // The server lets go of the grabs when the connection ends with us.
        for (;;) pause();
    }
    XCloseDisplay(display);
    return taken ? 1 : 0;
}
